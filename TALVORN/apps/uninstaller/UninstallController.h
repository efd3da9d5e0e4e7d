#pragma once

#include "TALVORN/apps/uninstaller/UninstallJournaling.h"
#include "TALVORN/apps/uninstaller/UninstallServicing.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// The Uninstaller module's controller on the main thread: the last removal record, one scan, the
// user's selection and review, the move, and the status sentence the page shows. One operation runs
// at a time; every refused call changes nothing and shows nothing. Publishes every change with
// changed().
class UninstallController final : public QObject {
    Q_OBJECT

public:
    enum class Phase { idle, loading, scanning, moving, saving };

    struct Dependencies {
        std::shared_ptr<UninstallServicing> engine;
        // The very journal the engine writes.
        std::shared_ptr<UninstallJournaling> journal;
        // Replaces the clipboard's contents with plain text; false when it refused.
        std::function<bool(const QString& text)> copyText;
        // Running as root: nothing may start.
        bool blocked = false;
        // Clears what a killed move left beside the record it loaded (a Trash record of an item that was
        // never moved); runs on the journal's worker. Null: nothing to clear.
        std::function<void(const UninstallReport& report)> tidyAfterLoad = {};
    };

    explicit UninstallController(Dependencies dependencies, QObject* parent = nullptr);
    ~UninstallController() override;

    bool isEnabled() const { return m_enabled; }
    Phase phase() const { return m_phase; }
    const std::optional<UninstallSnapshot>& snapshot() const { return m_snapshot; }
    const QSet<QUuid>& selectedIDs() const { return m_selected; }
    const std::optional<UninstallReview>& review() const { return m_review; }
    const std::optional<UninstallReport>& report() const { return m_report; }
    const std::optional<QString>& message() const { return m_message; }
    bool journalReady() const { return m_journalReady; }
    bool unsavedReport() const { return m_unsavedReport; }
    bool failed() const { return m_failed; }
    bool isBlocked() const { return m_deps.blocked; }
    bool terminating() const { return m_terminating; }

    // Called whenever the run state may have changed.
    std::function<void()> onStateChanged;

    void setEnabled(bool on);
    ModuleRuntimeState runtimeState() const;

    // Each returns whether it started an operation (or, for the others, changed anything).
    bool loadRecord();
    bool scan(const QString& application);
    void setSelected(const QUuid& id, bool selected);
    void clearScan();
    void deselectAll();
    bool canReview() const;
    std::optional<UninstallReview> makeReview();
    void dismissReview();
    bool move(const UninstallReview& review, bool dataReviewed);
    bool saveReport();
    bool clearRecord(bool confirmed);
    void copyResult();
    void requestStop();

    // The quit coordinator's hooks: while terminating nothing starts and a scan that arrives is dropped.
    void setTerminating(bool on);

    static QString cancelledMessage();
    static QString unreadableRecordMessage();

signals:
    void changed();

private:
    void begin(Phase phase);
    void finish();
    void fail(const UninstallError& error, const std::optional<QString>& sentence = std::nullopt);
    void publish();

    Dependencies m_deps;
    bool m_enabled = false;
    Phase m_phase = Phase::idle;
    std::optional<UninstallSnapshot> m_snapshot;
    QSet<QUuid> m_selected;
    std::optional<UninstallReview> m_review;
    std::optional<UninstallReport> m_report;
    std::optional<QString> m_message;
    bool m_journalReady = false;
    bool m_unsavedReport = false;
    bool m_failed = false;
    bool m_terminating = false;
    // Whether the running move handed over a report of its own.
    bool m_handedOver = false;
    UninstallServicing::Cancel m_cancel;
    QThreadPool m_journalWorker;
};

} // namespace talvorn
