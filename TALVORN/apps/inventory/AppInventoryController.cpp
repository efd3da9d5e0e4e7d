/*
 * Holds the state of the Installed Apps module and runs its scan, its update check and its launch
 * requests without blocking the main thread. Starting one of them stores a new token that its
 * finished handler also captures; a handler whose token is no longer current returns without
 * touching the state. The scan and the check each have a one-thread pool and a shared cancel flag,
 * while a launch is a future from the opener. Public actions change the members first and then
 * publish through stateChanged().
 */
#include "TALVORN/apps/inventory/AppInventoryController.h"

#include "TALVORN/apps/inventory/AppUpdateChecker.h"
#include "TALVORN/apps/inventory/AppUpdatePlan.h"
#include "TALVORN/kit/LocalItemOpening.h"

#include <QFileInfo>
#include <QApplication>
#include <QtConcurrent>

namespace talvorn {

AppInventoryController::AppInventoryController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)) {
    // One thread per pool makes jobs queue: a scan started just after a cancelled one waits until
    // that one has returned.
    m_worker.setMaxThreadCount(1);
    m_checkWorker.setMaxThreadCount(1);
    // QFileInfo::exists() follows links and is false for a dangling one, so the link itself is
    // tested too.
    if (!m_deps.exists)
        m_deps.exists = [](const QString& path) { return QFileInfo(path).exists() || QFileInfo(path).isSymLink(); };
}

// Both flags are set before either wait, so the two jobs wind down at the same time and the
// destructor does not sit through a full scan or check.
AppInventoryController::~AppInventoryController() {
    if (m_scanCancel)
        m_scanCancel->store(true);
    if (m_cancelOpen)
        m_cancelOpen();
    if (m_checkCancel)
        m_checkCancel->store(true);
    m_worker.waitForDone();
    m_checkWorker.waitForDone();
}

void AppInventoryController::setMessage(std::optional<QString> message) {
    m_message = std::move(message);
}

// Views hear changed() before the run-state callback; by then the members must already hold their
// new values.
void AppInventoryController::stateChanged() {
    emit changed();
    if (onStateChanged)
        onStateChanged();
}

// Switching on only sets the flag and publishes; a scan needs a refresh() call. Switching off
// cancels what runs and empties the model.
void AppInventoryController::setEnabled(bool on) {
    m_enabled = on;
    if (!on) {
        // Late results find a new token and are dropped.
        m_generation = QUuid::createUuid();
        if (m_scanCancel)
            m_scanCancel->store(true);
        m_scanning = false;
        if (m_openingID) {
            // The new token makes the finished handler of the open request return early, so it
            // cannot put a message back into a module that is off.
            m_openGeneration = QUuid::createUuid();
            if (m_cancelOpen)
                m_cancelOpen();
            m_openingID.reset();
        }
        // A running check ends now; what it still delivers is dropped, so a module that is off holds
        // no results.
        m_updateGeneration = QUuid::createUuid();
        if (m_checkCancel)
            m_checkCancel->store(true);
        m_checking = false;
        m_snapshot.reset();
        m_message.reset();
        m_failed = false;
        clearUpdateResults();
    }
    stateChanged();
}

// A truncated scan gives just the limit message, without counts. Otherwise 12 applications and 3
// issues read "Found 12 applications. 3 folders or files were skipped or couldn't be read."
QString AppInventoryController::scanMessage(const AppInventorySnapshot& snapshot) {
    if (snapshot.isTruncated)
        return QStringLiteral("The scan reached its limit. Some applications may be missing.");
    const QString found = QStringLiteral("Found %1 applications.").arg(snapshot.apps.size());
    const qsizetype notes = std::min<qsizetype>(snapshot.issues.size(), AppInventorySnapshot::maximumIssues);
    if (notes == 0)
        return found;
    return found + (notes == 1 ? QStringLiteral(" 1 folder or file was")
                               : QStringLiteral(" %1 folders or files were").arg(notes)) +
           QStringLiteral(" skipped or couldn't be read.");
}

// A running update check also refuses a scan, because its results belong to the snapshot that the
// scan would replace.
bool AppInventoryController::refresh() {
    if (!m_enabled || m_openingID || m_checking)
        return false;
    if (m_scanning)
        return true;
    m_scanning = true;
    m_failed = false;
    m_message.reset();
    // Update results describe the previous scan and go at once; the snapshot itself stays on show
    // until a new one is complete.
    clearUpdateResults();
    const QUuid token = m_generation = QUuid::createUuid();
    stateChanged();

    // Each scan gets its own flag, shared with its worker. Reusing one flag would let a new scan
    // revive a cancelled one that is still running.
    auto cancel = m_scanCancel = std::make_shared<std::atomic<bool>>(false);
    auto* watcher = new QFutureWatcher<std::optional<AppInventorySnapshot>>(this);
    m_scanWatcher = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token, cancel] {
        watcher->deleteLater();
        // Tested before m_scanning is cleared, because that flag may by now belong to a newer
        // scan.
        if (token != m_generation || !m_enabled)
            return;
        m_scanning = false;
        std::optional<AppInventorySnapshot> result = watcher->future().result();
        // A scan that gave nothing or was cancelled leaves the earlier snapshot in place.
        if (!result || cancel->load()) {
            stateChanged();
            return;
        }
        m_snapshot = std::move(*result);
        m_message = scanMessage(*m_snapshot);
        stateChanged();
    });
    // The worker gets copies of the reader pointer and the roots, so it never touches the
    // controller from its own thread.
    std::shared_ptr<AppInventoryReading> reader = m_deps.reader;
    const QStringList roots = m_deps.roots;
    // The future is set after the connection is made, so a scan that ends at once is still
    // noticed.
    watcher->setFuture(QtConcurrent::run(&m_worker, [reader, roots, cancel]() -> std::optional<AppInventorySnapshot> {
        return reader->scan(roots, *cancel);
    }));
    return true;
}

// Takes effect immediately: the token changes and m_scanning falls without waiting for the worker,
// which stops when it next reads the flag.
void AppInventoryController::cancelScan() {
    m_generation = QUuid::createUuid();
    if (m_scanCancel)
        m_scanCancel->store(true);
    if (m_scanning) {
        m_message = QStringLiteral("Scan cancelled. The last completed scan is unchanged.");
        m_scanning = false;
    }
    stateChanged();
}

// The tests run from the module's state to the application's record, and the first that fails
// supplies the text.
std::optional<QString> AppInventoryController::applicationForOpening(const InstalledApplication& app) const {
    if (!m_enabled)
        return QStringLiteral("Installed Apps is off.");
    if (m_scanning)
        return QStringLiteral("Wait for the scan to finish.");
    if (m_openingID)
        return QStringLiteral("Wait for the desktop to respond to the previous open request.");
    // The record must equal one in the current snapshot, so a copy a view kept from before a
    // rescan is refused if its data changed.
    if (!m_snapshot || !m_snapshot->apps.contains(app))
        return QStringLiteral("This application is no longer in the current scan. Refresh Apps and choose it again.");
    // A loose AppImage without a desktop entry has no bundleID in the reader's records, so it is
    // refused here.
    if (app.metadataIssue || app.bundleID == InstalledApplication::unavailable())
        return QStringLiteral("This application's identity is unavailable. Refresh Apps before opening it.");
    return std::nullopt;
}

bool AppInventoryController::openApplication(const InstalledApplication& app) {
    if (std::optional<QString> refusal = applicationForOpening(app)) {
        m_message = *refusal;
        stateChanged();
        return false;
    }
    if (!m_deps.opener) {
        m_message = QStringLiteral("Could not open ") + app.name +
                    QStringLiteral(". Applications cannot be started in this session.");
        stateChanged();
        return false;
    }
    // Token, opening id and message are set and published before the opener is called, so further
    // requests are already refused while it works.
    const QUuid token = m_openGeneration = QUuid::createUuid();
    m_openingID = app.id();
    m_message = QStringLiteral("Opening ") + app.name + QStringLiteral("\u2026");
    stateChanged();

    QFuture<LocalItemOpening::Outcome> future =
        m_deps.opener->openApplication(ApplicationLaunchValidator::Application{app.url, app.bundleID, app.metadataIssue});
    auto* watcher = new QFutureWatcher<LocalItemOpening::Outcome>(this);
    m_openWatcher = watcher;
    // The lambda holds a copy of the future, which shares its state with the watcher's; cancelling
    // the copy cancels the request.
    m_cancelOpen = [future]() mutable { future.cancel(); };
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token, app] {
        watcher->deleteLater();
        if (token != m_openGeneration || !m_enabled)
            return;
        m_cancelOpen = {};
        m_openingID.reset();
        const QFuture<LocalItemOpening::Outcome> done = watcher->future();
        // result() needs a stored result, so a cancelled or empty future is answered first.
        if (done.isCanceled() || done.resultCount() == 0)
            m_message = QStringLiteral("Could not open ") + app.name + QStringLiteral(". ") +
                        LocalOpenError::cancelled().message;
        else if (const LocalItemOpening::Outcome outcome = done.result(); outcome)
            m_message = QStringLiteral("The desktop opened ") + app.name + QStringLiteral(".");
        else
            m_message = QStringLiteral("Could not open ") + app.name + QStringLiteral(". ") + outcome.error().message;
        stateChanged();
    });
    watcher->setFuture(future);
    return true;
}

// Gives up waiting but promises nothing about the launch, which may already be with the desktop.
// The new token silences the finished handler, so the message set here stays.
void AppInventoryController::stopWaiting() {
    if (!m_openingID)
        return;
    m_openGeneration = QUuid::createUuid();
    // The member is emptied before the call, so the cancel function cannot be run a second time
    // through it.
    if (m_cancelOpen)
        std::exchange(m_cancelOpen, {})();
    m_openingID.reset();
    m_message = QStringLiteral("Stopped waiting. The desktop may still complete the requested application launch.");
    stateChanged();
}

void AppInventoryController::revealApplication(const InstalledApplication& app) {
    if (!m_enabled)
        return;
    // The record's id serves as its path here.
    if (m_deps.exists(app.id())) {
        if (m_deps.reveal)
            m_deps.reveal(app.url);
        m_message = QStringLiteral("Asked File Manager to reveal ") + app.name + QStringLiteral(".");
    } else {
        m_message = QStringLiteral("This application is no longer at the scanned location. Refresh Apps and try again.");
    }
    stateChanged();
}

QString AppInventoryController::detailsText(const QList<InstalledApplication>& apps) {
    QStringList texts;
    for (const InstalledApplication& app : apps)
        texts << app.detailsText();
    return texts.join(QStringLiteral("\n\n"));
}

void AppInventoryController::copyDetails(const QList<InstalledApplication>& apps) {
    if (!m_enabled || apps.isEmpty())
        return;
    // A missing copyText function counts as a failed copy.
    const bool copied = m_deps.copyText && m_deps.copyText(detailsText(apps));
    m_message = copied ? QStringLiteral("Application details copied.") : QStringLiteral("Could not copy details. Try again.");
    stateChanged();
}

// Does not publish; refresh() and setEnabled() call stateChanged() after it.
void AppInventoryController::clearUpdateResults() {
    m_updates.clear();
    m_contactedHosts.clear();
    m_checkedAt.reset();
    m_updateProgress = 0;
    m_updateTotal = 0;
}

AppInventoryController::UpdateCheckScope AppInventoryController::updateCheckScope() const {
    if (!m_snapshot)
        return {};
    return {static_cast<int>(AppUpdatePlan::checkableApplications(m_snapshot->apps).size()),
            AppUpdatePlan::contactedHosts(m_snapshot->apps, m_snapshot->flatpakRemoteHosts),
            AppUpdatePlan::readsPackageCache(m_snapshot->apps)};
}

// The flags and the snapshot are tested first, because the scope is worked out anew from the whole
// application list on each call.
bool AppInventoryController::canCheckForUpdates() const {
    return m_enabled && !m_scanning && !m_checking && m_snapshot && !m_snapshot->apps.isEmpty() && m_deps.checker &&
           updateCheckScope().count > 0;
}

bool AppInventoryController::checkForUpdates() {
    if (!canCheckForUpdates())
        return false;
    const QUuid token = m_updateGeneration = QUuid::createUuid();
    const UpdateCheckScope scope = updateCheckScope();
    m_checking = true;
    m_updateProgress = 0;
    m_updateTotal = scope.count;
    m_updates.clear();
    // These are the hosts the plan names, shown before the check begins, not a record of
    // connections made.
    m_contactedHosts = scope.hosts;
    m_message.reset();
    stateChanged();

    auto cancel = m_checkCancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<AppInventoryController> self(this);
    // Meant for the worker thread, so it only queues a call to the main thread. The QPointer is
    // read there, on the thread that owns the controller, and the token and m_checking drop
    // progress that arrives after the check has ended.
    auto progress = [self, token](int done) {
        QMetaObject::invokeMethod(
            qApp,
            [self, token, done] {
                if (self && token == self->m_updateGeneration && self->m_checking) {
                    self->m_updateProgress = done;
                    // Progress does not alter the run state, so onStateChanged is not called.
                    emit self->changed();
                }
            },
            Qt::QueuedConnection);
    };
    auto* watcher = new QFutureWatcher<QList<AppUpdateResult>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, token, cancel] {
        watcher->deleteLater();
        // cancelUpdateCheck() leaves the token alone, so a cancelled check still passes here and
        // its partial results are kept. Switching the module off replaces the token.
        if (token != m_updateGeneration)
            return;
        m_checking = false;
        if (m_enabled) {
            m_updates.clear();
            // When an appID occurs twice, its first result is kept.
            for (const AppUpdateResult& result : watcher->future().result())
                if (!m_updates.contains(result.appID))
                    m_updates.insert(result.appID, result);
            m_checkedAt = QDateTime::currentDateTimeUtc();
            if (cancel->load())
                m_message = QStringLiteral("Update check cancelled. Results so far are shown.");
        }
        stateChanged();
    });
    std::shared_ptr<AppUpdateChecker> checker = m_deps.checker;
    const QList<InstalledApplication> apps = m_snapshot->apps;
    watcher->setFuture(QtConcurrent::run(&m_checkWorker, [checker, apps, progress, cancel] {
        return checker->checkAll(apps, progress, *cancel);
    }));
    return true;
}

// Sets the flag and nothing else: m_checking stays true until the worker returns and the finished
// handler stores what it has.
void AppInventoryController::cancelUpdateCheck() {
    if (m_checking && m_checkCancel)
        m_checkCancel->store(true);
}

// The order is the priority: off outranks failed, and failed outranks a running activity.
ModuleRuntimeState AppInventoryController::runtimeState() const {
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_failed)
        return ModuleRuntimeState::failed;
    if (m_scanning || m_checking || m_openingID)
        return ModuleRuntimeState::active;
    return ModuleRuntimeState::ready;
}

} // namespace talvorn
