#pragma once

#include "TALVORN/apps/inventory/AppInventoryReading.h"
#include "TALVORN/apps/inventory/AppUpdateResult.h"
#include "TALVORN/vocabulary/ModuleEnums.h"

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QUuid>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

class AppUpdateChecker;
class LocalItemOpening;

// The Installed Apps module's model on the main thread: the last scan, the one-line outcome of each
// action, and the three activities it runs at most once each (a scan on its own serial worker, and a
// request to open an application). Late results of a scan or open that was cancelled, superseded or
// switched off are dropped by generation tokens. Publishes every change with changed().
class AppInventoryController final : public QObject {
    Q_OBJECT

public:
    struct Dependencies {
        std::shared_ptr<AppInventoryReading> reader;
        QStringList roots;
        // Opens an application after checking it again; none where processes cannot be started.
        std::shared_ptr<LocalItemOpening> opener;
        // Shows the file in the file manager.
        std::function<void(const QUrl& url)> reveal;
        // Replaces the clipboard's contents with plain text; false when it refused.
        std::function<bool(const QString& text)> copyText;
        // Whether something is at a path (replaceable in tests).
        std::function<bool(const QString& path)> exists;
        // Checks the scanned applications for updates; none where no check can be made.
        std::shared_ptr<AppUpdateChecker> checker = {};
    };

    // What a check of the current scan would cover and contact.
    struct UpdateCheckScope {
        int count = 0;
        QStringList hosts;
        bool readsPackageCache = false;
    };

    explicit AppInventoryController(Dependencies dependencies, QObject* parent = nullptr);
    ~AppInventoryController() override;

    const std::optional<AppInventorySnapshot>& snapshot() const { return m_snapshot; }
    bool isEnabled() const { return m_enabled; }
    bool isScanning() const { return m_scanning; }
    const std::optional<QString>& message() const { return m_message; }
    bool failed() const { return m_failed; }
    const std::optional<QString>& openingApplicationID() const { return m_openingID; }
    // The last check's results by application identity.
    const QHash<QString, AppUpdateResult>& updates() const { return m_updates; }
    bool isCheckingUpdates() const { return m_checking; }
    int updateProgress() const { return m_updateProgress; }
    int updateTotal() const { return m_updateTotal; }
    const std::optional<QDateTime>& updatesCheckedAt() const { return m_checkedAt; }
    const QStringList& contactedHosts() const { return m_contactedHosts; }

    // Called after each change that can change the run state.
    std::function<void()> onStateChanged;

    void setEnabled(bool on);
    // Starts a scan unless the module is off, a scan runs or an open request waits; whether a scan
    // runs afterwards.
    bool refresh();
    void cancelScan();
    // The refusal text, or none when the application may be opened now.
    std::optional<QString> applicationForOpening(const InstalledApplication& app) const;
    // Whether an open request was started.
    bool openApplication(const InstalledApplication& app);
    void stopWaiting();
    // Whether a check can start now: on, not finding apps or checking already, and at least one app of
    // the scan has a source to ask. Every control that offers a check reads this.
    bool canCheckForUpdates() const;
    // Starts a check of the whole scan when one can start; whether one started.
    bool checkForUpdates();
    // Ends the running check; the results so far are kept.
    void cancelUpdateCheck();
    UpdateCheckScope updateCheckScope() const;
    void clearUpdateResults();
    void revealApplication(const InstalledApplication& app);
    void copyDetails(const QList<InstalledApplication>& apps);
    ModuleRuntimeState runtimeState() const;

    // Joins the details of several applications, an empty line between them.
    static QString detailsText(const QList<InstalledApplication>& apps);
    // The outcome of a scan that found `snapshot`.
    static QString scanMessage(const AppInventorySnapshot& snapshot);

signals:
    void changed();

private:
    void setMessage(std::optional<QString> message);
    void stateChanged();

    Dependencies m_deps;
    std::optional<AppInventorySnapshot> m_snapshot;
    bool m_enabled = false;
    bool m_scanning = false;
    bool m_failed = false;
    std::optional<QString> m_message;
    std::optional<QString> m_openingID;
    QUuid m_generation = QUuid::createUuid();
    QUuid m_openGeneration = QUuid::createUuid();
    std::shared_ptr<std::atomic<bool>> m_scanCancel;
    QPointer<QFutureWatcher<std::optional<AppInventorySnapshot>>> m_scanWatcher;
    QPointer<QObject> m_openWatcher;
    std::function<void()> m_cancelOpen;
    QHash<QString, AppUpdateResult> m_updates;
    bool m_checking = false;
    int m_updateProgress = 0;
    int m_updateTotal = 0;
    std::optional<QDateTime> m_checkedAt;
    QStringList m_contactedHosts;
    QUuid m_updateGeneration = QUuid::createUuid();
    std::shared_ptr<std::atomic<bool>> m_checkCancel;
    QThreadPool m_checkWorker;
    // One scan at a time, off the main thread; declared last so it is drained first.
    QThreadPool m_worker;
};

} // namespace talvorn
