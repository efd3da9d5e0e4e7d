#pragma once

#include "TALVORN/files/rules/FileRuleBook.h"
#include "TALVORN/files/rules/FileRuleEngine.h"
#include "TALVORN/files/rules/FileRuleWatchClock.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QFuture>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::files {

// One open review of a simulation: run its ready files now, or keep watching the rule's folder.
struct FileRuleReview {
    QUuid id = QUuid::createUuid();
    FileRuleSimulation simulation;
    bool watching = false;
};

// The one model of File Rules: the rule being edited and its saved form, a mirror of the engine's
// book, the latest simulation, the open review and the watched rule, with at most one engine
// operation at a time. Main thread only; every command returns at once and its outcome is published
// through `stateChanged` with one status line. It never touches a file: the engine does.
class FileRuleController final : public QObject {
    Q_OBJECT

public:
    using Task = QFuture<void>;
    using Operation = std::function<QFuture<std::expected<void, FileRuleError>>(const ArchiveCancellation&)>;
    static constexpr std::chrono::milliseconds watchInterval{10'000};
    // How often a record the disk refused is written again while nothing else is running.
    static constexpr std::chrono::milliseconds unsavedRetryInterval{3'000};

    FileRuleController(std::shared_ptr<FileRuleServicing> engine, std::unique_ptr<FileRuleWatchClock> clock,
                       bool automaticPolling = true, QObject* parent = nullptr);
    ~FileRuleController() override;

    // Called after every change that can alter `runtimeState`; set by the application model.
    std::function<void()> onStateChanged;

    bool isEnabled() const { return m_enabled; }
    bool isBusy() const { return m_busy; }
    bool isLoaded() const { return m_loaded; }
    bool isUnsaved() const { return m_unsaved; }
    bool hasFailed() const { return m_failed; }
    const FileRuleBook& book() const { return m_book; }
    const FileRule& draft() const { return m_draft; }
    const FileRule& baseline() const { return m_baseline; }
    const std::optional<FileRuleSimulation>& simulation() const { return m_simulation; }
    const std::optional<FileRuleReview>& review() const { return m_review; }
    const std::optional<FileRule>& watching() const { return m_watching; }
    const QString& message() const { return m_message; }
    bool isTerminating() const { return m_terminating; }
    bool hasEdits() const { return m_draft != m_baseline; }

    bool canEdit() const;
    // What either File Rules page may offer, and what the calls behind it accept: another saved rule
    // as the draft (editing is possible and the draft has no unsaved edits), or a new one (the same,
    // with room for one more rule).
    bool canChooseRule() const;
    bool canStartRule() const;
    bool canSimulate() const;
    bool canReview() const;
    ModuleRuntimeState runtimeState() const;

    std::optional<Task> setEnabled(bool on);
    std::optional<Task> load();
    void startNewRule();
    void startRuleFromTemplate(const FileRule& rule);
    void selectRule(const QUuid& id);
    void updateDraft(const FileRule& rule);
    void discardChanges();
    // The folder at `path` becomes the draft's source or destination, checked on the engine's executor.
    std::optional<Task> setFolder(const QString& path, bool isSource);
    std::optional<Task> save();
    std::optional<Task> remove();
    std::optional<Task> retrySave();
    std::optional<Task> simulate();
    std::optional<FileRuleReview> openReview(bool watching);
    // The review sheet closed without confirming.
    void closeReview();
    std::optional<Task> confirmReview(const FileRuleReview& review);
    std::optional<Task> acknowledgeResult(bool clear);
    // `write` puts the text on the clipboard and answers whether it was accepted.
    void copyResult(const std::function<bool(const QString&)>& write);
    void stopWatching();
    // The quit path: no operation starts any more, watching ends, and the task ends once the running
    // operation did.
    Task finishWatching();
    // A quit the user cancelled leaves the tool working again.
    void setTerminating(bool on);
    // What the quit review warns about: a record not written, or edits not saved.
    bool hasUnsavedWork() const { return m_unsaved || hasEdits(); }
    bool hasPendingWork() const { return m_busy || m_watching.has_value(); }

    // Runs one operation with the busy, failure and refresh handling.
    Task startOperation(const Operation& operation);

    // One check of the watched folder when idle; what the watch loop calls at each wake-up.
    std::optional<Task> pollWatchedFolder();

Q_SIGNALS:
    void stateChanged();

private:
    void finishOperation(const std::expected<void, FileRuleError>& outcome);
    // A change of the saved rules that `change` asks the engine for: once it is written, the rules and
    // the draft are read again and `done` is the line shown.
    Task startRulesChange(std::function<QFuture<std::expected<void, FileRuleError>>()> change, const QString& done);
    void refresh();
    void refreshDraft();
    // Edits `rule` from now on, unchanged until the user changes it: no simulation or review of
    // another draft stays.
    void openDraft(const FileRule& rule);
    void endWatching();
    void armWatch();
    void changed();
    QFuture<std::expected<void, FileRuleError>> runSimulation(const FileRuleSimulation& simulation,
                                                              const QSet<QString>& allowed,
                                                              const ArchiveCancellation& cancellation);
    QFuture<std::expected<void, FileRuleError>> watchPass(const FileRule& rule, const ArchiveCancellation& cancellation);
    static QSet<QString> readyReceipts(const FileRuleSimulation& simulation);

    bool m_enabled = false;
    bool m_busy = false;
    bool m_loaded = false;
    bool m_unsaved = false;
    // While the record is unsaved: the next try to write it, without the user's asking.
    QTimer m_unsavedRetry;
    bool m_failed = false;
    FileRuleBook m_book;
    FileRule m_draft = FileRule::newRule();
    std::optional<FileRuleSimulation> m_simulation;
    std::optional<FileRuleReview> m_review;
    std::optional<FileRule> m_watching;
    QString m_message = QStringLiteral("Choose a folder, save a rule, and simulate it before making changes.");
    FileRule m_baseline = m_draft;
    std::shared_ptr<FileRuleServicing> m_engine;
    bool m_automaticPolling = true;
    std::optional<Task> m_task;
    std::shared_ptr<std::atomic_bool> m_stop;
    std::unique_ptr<FileRuleWatchClock> m_clock;
    QSet<QString> m_stable;
    bool m_terminating = false;
};

} // namespace talvorn::files
