/*
 * Restores a saved window workspace in stages: restoreWorkspace checks the conditions,
 * launchMissingApplications starts what has no window, waitForWorkspaceWindows polls for the new
 * windows, and placeWorkspace matches, moves and reports. A shared WorkspaceRestore travels
 * through the stages and carries the promise behind the future the caller gets. The stages ask
 * restoreMustStop before they go on, and stopRestore ends the restore early. wireWorkspaces has to
 * run first, because m_workspaces is used without a null check. What the placement run achieved is
 * read back from m_batchUndo and m_batchMessage.
 */
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/log/Log.h"
#include "platform/processes/ProcessLauncher.h"
#include "platform/windows/WindowSystem.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QPromise>
#include <QTimer>
#include <algorithm>

namespace talvorn {

namespace {

// How long a restore waits between looks for the windows of applications it opened, and how often.
constexpr int windowWaitMilliseconds = 200;
// With 200 ms between looks, the windows are looked for at about 0, 200 and so on up to 1800 ms;
// the tenth timer, at about 2 seconds, places whatever is there.
constexpr int mostWindowWaits = 10;

} // namespace

// The timer and watcher callbacks hold this by shared pointer, so it lives until the last of them
// is gone.
struct AppModel::WorkspaceRestore {
    WindowWorkspace workspace;
    // Lets the placement run append to the batch of the previous attempt, provided that attempt
    // was for the same workspace.
    bool retry = false;
    // The batch generation when the restore began; a batch, an undo or switching window management
    // off replaces it, and the restore then stops.
    QUuid generation;
    // Counts applications without a launch command, those that failed to start, and those that
    // started but showed no window.
    int failedApps = 0;
    // Applications started for the restore; one that never showed a window could not be opened either.
    QStringList launched;
    int waits = 0;
    // Cancelling its future stops the restore. It must be finished on every way out, or the caller
    // waits forever.
    std::shared_ptr<QPromise<void>> promise;
};

void AppModel::wireWorkspaces() {
    m_workspaces = std::make_unique<WindowWorkspaceStore>(m_settingsStore.defaults(),
                                                          [this] { return workspaceDisplays(); });
}

QList<WorkspaceCandidate> AppModel::workspaceCandidates() const {
    return WindowWorkspaceStore::captureCandidates(windowSystem(), QCoreApplication::applicationPid());
}

QList<WorkspaceDisplay> AppModel::workspaceDisplays() const {
    return WindowWorkspaceStore::currentDisplayIdentities(windowSystem());
}

// The flag blocks a second restore, so each path that raises it has to lower it again. Like the
// two setters below, this one emits only on a real change.
void AppModel::setRestoringWorkspace(bool restoring) {
    if (restoring == m_isRestoringWorkspace)
        return;
    m_isRestoringWorkspace = restoring;
    emit isRestoringWorkspaceChanged();
}

void AppModel::setWorkspaceMessage(std::optional<QString> message) {
    if (message == m_workspaceMessage)
        return;
    m_workspaceMessage = std::move(message);
    emit workspaceMessageChanged();
}

// Holds the part of a workspace that could not be placed yet; nullopt means that nothing is left
// to retry.
void AppModel::setPendingWorkspace(std::optional<WindowWorkspace> workspace) {
    if (workspace == m_pendingWorkspace)
        return;
    m_pendingWorkspace = std::move(workspace);
    emit pendingWorkspaceChanged();
}

// A refused restore returns a future that is already finished and leaves the message and the
// pending workspace as they were. The permission is refreshed first so that the check below sees
// the current trust.
QFuture<void> AppModel::restoreWorkspace(const WindowWorkspace& workspace, bool retry) {
    setWindowPermission(trustedPermission());
    if (!workspace.isValid() || !isModuleOnAndGranted(TalvornModule::windows) || m_isArrangingBatch ||
        m_isRestoringWorkspace || m_windowActionInProgressID)
        return QtFuture::makeReadyFuture();

    auto restore = std::make_shared<WorkspaceRestore>();
    restore->workspace = workspace;
    restore->retry = retry;
    restore->generation = m_batchGeneration;
    restore->promise = std::make_shared<QPromise<void>>();
    restore->promise->start();
    const QFuture<void> future = restore->promise->future();

    setRestoringWorkspace(true);
    m_workspaces->removeSuggestion(workspace.id);
    setWorkspaceMessage(QStringLiteral("Finding existing windows…"));

    if (!workspace.launchMissingApps) {
        placeWorkspace(restore);
        return future;
    }
    // An application counts as running when one of its windows is open, named as capture and matching
    // name windows: a process's own identity can differ from its window's (uxterm's process is xterm's
    // program), and deciding by it would start the wrong application and skip the closed one. Minimised
    // windows and those on other desktops count too.
    QStringList running;
    if (const auto windows = windowSystem().clientWindows()) {
        for (const platform::WindowDescription& window : *windows) {
            if (!window.applicationId.isEmpty() && !running.contains(window.applicationId))
                running.append(window.applicationId);
        }
    }
    launchMissingApplications(restore, running);
    return future;
}

bool AppModel::restoreMustStop(const WorkspaceRestore& restore) const {
    return restore.promise->isCanceled() || m_batchGeneration != restore.generation ||
           !isModuleOnAndGranted(TalvornModule::windows);
}

// Applications that were already started stay open, and the pending workspace is not changed.
void AppModel::stopRestore(const std::shared_ptr<WorkspaceRestore>& restore) {
    setWorkspaceMessage(QStringLiteral("Workspace restore stopped."));
    setRestoringWorkspace(false);
    restore->promise->finish();
}

void AppModel::launchMissingApplications(const std::shared_ptr<WorkspaceRestore>& restore,
                                         const QStringList& running) {
    QStringList bundleIDs;
    for (const WorkspaceWindow& window : restore->workspace.windows) {
        // Each application is started once however many windows it has: entries for b, a, b become
        // a, b after sorting.
        if (!bundleIDs.contains(window.bundleID))
            bundleIDs.append(window.bundleID);
    }
    std::sort(bundleIDs.begin(), bundleIDs.end());
    for (const QString& bundleID : bundleIDs) {
        if (restoreMustStop(*restore)) {
            stopRestore(restore);
            return;
        }
        // An excluded application is skipped on purpose and so does not count as failed.
        if (m_windowBehavior.excludedBundleIDs.contains(bundleID) || running.contains(bundleID))
            continue;
        // The id may come from an imported file: only the installed entry with exactly this id is
        // started, and only as the argument vector its Exec line gives.
        const std::optional<QStringList> command =
            m_platform.applicationIdentity ? m_platform.applicationIdentity->launchCommand(bundleID) : std::nullopt;
        if (!command || !m_platform.processLauncher) {
            ++restore->failedApps;
            continue;
        }
        // A command exists only if applicationIdentity is set, so it can be dereferenced here.
        const auto started = m_platform.processLauncher->spawnDetached(
            command->first(), command->mid(1),
            m_platform.applicationIdentity->launchFolder(bundleID).value_or(QString()));
        if (!started) {
            qCWarning(platform::lcWindowManagement).noquote() << started.error().message;
            ++restore->failedApps;
            continue;
        }
        restore->launched.append(bundleID);
    }
    waitForWorkspaceWindows(restore);
}

void AppModel::waitForWorkspaceWindows(const std::shared_ptr<WorkspaceRestore>& restore) {
    if (restoreMustStop(*restore)) {
        stopRestore(restore);
        return;
    }
    const WorkspaceMatch match = restore->workspace.matchWindows(
        workspaceCandidates(), workspaceDisplays(), m_windowBehavior.excludedBundleIDs,
        QSet<QString>(restore->launched.cbegin(), restore->launched.cend()));
    // Any unavailable entry keeps the wait going, even if nothing was launched; once none is left,
    // placing starts without using up the remaining waits.
    if (match.unavailable == 0) {
        placeWorkspace(restore);
        return;
    }
    QTimer::singleShot(windowWaitMilliseconds, this, [this, restore] {
        // The user may have cancelled or switched window management off while the timer ran.
        if (restoreMustStop(*restore)) {
            stopRestore(restore);
            return;
        }
        if (++restore->waits >= mostWindowWaits) {
            placeWorkspace(restore);
            return;
        }
        waitForWorkspaceWindows(restore);
    });
}

void AppModel::placeWorkspace(const std::shared_ptr<WorkspaceRestore>& restore) {
    if (restoreMustStop(*restore)) {
        stopRestore(restore);
        return;
    }
    const WindowWorkspace& workspace = restore->workspace;
    const QList<WorkspaceCandidate> candidates = workspaceCandidates();
    // Starting a process is not enough: if two applications were launched and only one has a
    // window now, failedApps grows by one.
    for (const QString& bundleID : std::as_const(restore->launched)) {
        if (std::none_of(candidates.begin(), candidates.end(),
                         [&bundleID](const WorkspaceCandidate& candidate) { return candidate.bundleID == bundleID; }))
            ++restore->failedApps;
    }
    // Matched afresh, since windows may have opened or closed since the last look.
    const WorkspaceMatch match =
        workspace.matchWindows(candidates, workspaceDisplays(), m_windowBehavior.excludedBundleIDs,
                               QSet<QString>(restore->launched.cbegin(), restore->launched.cend()));
    const bool append = restore->retry && m_workspaceUndoID == workspace.id;
    QFuture<void> run = runWindowPlacements(match.placements, int(workspace.windows.size()), append);

    // From here the summary is always written; cancelling the restore stops the run itself.
    auto* cancelWatcher = new QFutureWatcher<void>(this);
    // Copies of a QFuture share their state, so cancelling the captured copy cancels the run
    // itself.
    connect(cancelWatcher, &QFutureWatcherBase::canceled, this, [run]() mutable { run.cancel(); });
    cancelWatcher->setFuture(restore->promise->future());

    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, cancelWatcher, restore, match] {
        watcher->deleteLater();
        cancelWatcher->deleteLater();
        const WindowWorkspace& workspace = restore->workspace;
        m_workspaceUndoID = workspace.id;

        // A matched window counts as placed only if the run left an undo entry for it; a match
        // alone does not prove that it moved.
        QSet<quint32> moved;
        for (const WindowBatchUndo& entry : m_batchUndo)
            moved.insert(entry.window.windowID);
        QSet<QUuid> placed;
        for (const WorkspacePlacement& placement : match.placements) {
            if (placement.workspaceEntryID && moved.contains(placement.window.windowID))
                placed.insert(*placement.workspaceEntryID);
        }
        // If three of five windows were placed, the other two stay pending for a retry; if all
        // were, the pending workspace is cleared.
        WindowWorkspace remaining = workspace;
        remaining.windows.removeIf([&placed](const WorkspaceWindow& window) { return placed.contains(window.id); });
        setPendingWorkspace(remaining.windows.isEmpty() ? std::nullopt : std::optional(remaining));

        // The arg calls apply only to the second literal, so a percent sign in the batch message
        // is left alone.
        setWorkspaceMessage(m_batchMessage.value_or(QStringLiteral("No windows arranged.")) +
                            QStringLiteral(" %1 ambiguous matches skipped. %2 used an available display. %3 apps "
                                           "could not be opened.")
                                .arg(match.ambiguous)
                                .arg(match.fallback)
                                .arg(restore->failedApps));
        // Lowered before the promise finishes, so code that reacts to the future is not refused a
        // new restore because of this flag.
        setRestoringWorkspace(false);
        restore->promise->finish();
    });
    watcher->setFuture(run);
}

} // namespace talvorn
