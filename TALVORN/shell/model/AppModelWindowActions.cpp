/*
 * Carries out window work for the model: arranging or activating one window, applying a saved
 * region, placing a batch and undoing that batch. One piece of work runs at a time, guarded by the
 * action in progress and the batch and workspace flags. Results come back through callbacks, which
 * compare a token or a batch generation with the current one, so a late result cannot change newer
 * state. Callers get a future, and cancelling it is what the service sees as cancellation.
 * wireWindowActions has to run before the rest, because it supplies the service and the fallback
 * window system.
 */
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/core/FrameMatch.h"
#include "TALVORN/windows/modelviews/HotKeyRefusalNotice.h"
#include "TALVORN/windows/workspaces/DisplayPlacement.h"
#include "platform/Platform.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/windows/WindowSystem.h"
#include "platform/windows/WindowSystemUnsupported.h"
#include "TALVORN/kit/CountedNoun.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QFutureWatcher>
#include <QPointer>
#include <QPromise>

namespace talvorn {

namespace {

using R = WindowManagementResult;

// A started promise whose future the caller awaits; its cancellation is what the window action asks.
std::shared_ptr<QPromise<void>> startedPromise() {
    // QPromise cannot be copied, so the starting method and the callbacks share one through a
    // pointer.
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    return promise;
}

// The returned check holds the promise alive and reads its state at each call, so a cancellation
// made halfway through an action is still noticed.
WindowActionManaging::Cancelled cancelledBy(const std::shared_ptr<QPromise<void>>& promise) {
    return [promise] { return promise->isCanceled(); };
}

// Checks a saved region before it is used: a name that is not blank and has at most 80 characters,
// an area within the unit square, and a valid shortcut if there is one.
bool regionIsWellFormed(const SavedWindowRegion& region) {
    if (region.name.trimmed().isEmpty() || region.name.size() > 80 || !region.region.isWithinUnitSquare())
        return false;
    if (!region.shortcut)
        return true;
    const KeyboardShortcut& keys = *region.shortcut;
    const quint64 modifiers = keys.modifiers.rawValue;
    // The modifiers must fit in the four lowest bits and include at least one of the lowest three.
    // So 8 alone is refused (8 & 7 is 0), 9 passes (9 & 7 is 1) and 16 is out of range.
    return keys.keyCode <= 127 && !keys.keyLabel.isEmpty() && keys.keyLabel.size() <= 32 && modifiers <= 15 &&
           (modifiers & 7) != 0;
}

} // namespace

// The state of one batch, shared by the callbacks that place its windows one after another.
struct AppModel::PlacementRun {
    QUuid generation;
    QList<WorkspacePlacement> placements;
    // The displays as they were at the start. The frames were computed for these, so a difference
    // later ends the run.
    QList<DisplayGeometry> displays;
    // How many windows the caller asked for, which can be more than the placements that could be
    // made.
    int requested = 0;
    // The length of the undo list at the start, so that an appended run counts just its own
    // windows in its message.
    qsizetype undoBefore = 0;
    // Starts at the number of requested windows that got no placement, and grows with each failed
    // move.
    int failed = 0;
    int attempted = 0;
    qsizetype next = 0;
    std::shared_ptr<QPromise<void>> promise;
};

// The state of one batch undo, carried from callback to callback like PlacementRun.
struct AppModel::UndoRun {
    QUuid generation;
    QList<WindowBatchUndo> entries;
    // Entries that can be tried again: those whose move failed and those not reached before a
    // cancellation. Entries skipped because the window changed or closed are not put here.
    QList<WindowBatchUndo> kept;
    int restored = 0;
    qsizetype next = 0;
    std::shared_ptr<QPromise<void>> promise;
};

// The fallback is created in wireWindowActions when the platform has no window system; calling
// this earlier on such a platform would dereference null.
platform::WindowSystem& AppModel::windowSystem() const {
    return m_platform.windowSystem ? *m_platform.windowSystem : *m_fallbackWindowSystem;
}

// Fills in what is not already there: a passed service, an existing frontmost-window provider and
// installed handlers are all kept.
void AppModel::wireWindowActions(std::unique_ptr<WindowActionManaging> service) {
    if (!m_platform.windowSystem)
        m_fallbackWindowSystem = std::make_unique<platform::WindowSystemUnsupported>();
    const qint64 ownPid = QCoreApplication::applicationPid();
    if (!m_frontmostWindowProvider) {
        m_frontmostWindowProvider = [this, ownPid] { return WindowSnapshot::frontmostWindow(windowSystem(), ownPid); };
    }
    // The platform's accessibility trust is dereferenced if no service was passed, so it must
    // exist in that case.
    m_windowActionService = service ? std::move(service)
                                     : std::make_unique<WindowActionService>(
                                           windowSystem(), *m_platform.accessibilityTrust, ownPid);
    m_windowActionService->updatePreferences(m_windowBehavior);
    m_batchGeneration = QUuid::createUuid();

    // A test may have installed handlers of its own; the application's arrange the frontmost window
    // and apply the pressed region.
    if (!m_globalHotKeyService->actionHandler()) {
        // A ready future is returned when the model is gone, so the caller has nothing left to
        // wait for.
        m_globalHotKeyService->setActionHandler([self = QPointer<AppModel>(this)](WindowArrangement arrangement) {
            return self ? self->arrangeFrontmostWindow(arrangement) : QtFuture::makeReadyFuture();
        });
    }
    if (!m_regionRegistry->onShortcut()) {
        m_regionRegistry->setOnShortcut([self = QPointer<AppModel>(this)](const QString& key) {
            if (self)
                self->handleRegionShortcut(key);
        });
    }
}

ModulePermissionState AppModel::trustedPermission() const {
    return isTrustedForAccessibility() ? ModulePermissionState::granted : ModulePermissionState::required;
}

// The permission is requested first and read afterwards, so the stored state reflects the outcome
// of the request. With both window modules off, the user is not asked.
void AppModel::refreshWindowAccess() {
    if (!isModuleOn(TalvornModule::switcher) && !isModuleOn(TalvornModule::windows))
        return;
    m_windowActionService->requestAccessibilityPermission();
    setWindowPermission(trustedPermission());
}

// A module that is switched off does not count, whatever its permission: a disabled switcher that
// lacks permission beside a granted, enabled windows module gives false.
bool AppModel::windowModulesNeedPermission() const {
    for (const ModuleState& state : m_moduleStates) {
        if ((state.module == TalvornModule::switcher || state.module == TalvornModule::windows) && state.isEnabled &&
            (state.permission == ModulePermissionState::required || state.permission == ModulePermissionState::denied))
            return true;
    }
    return false;
}

QString AppModel::windowManagerName() const {
    return windowSystem().windowManagerName();
}

// Reads the windows again while either window module is on. The list's signal is sent when the
// merged list differs from the old one, but the refresh time is updated on each run, even if
// nothing moved.
void AppModel::refreshVisibleWindows() {
    if (!isModuleOn(TalvornModule::switcher) && !isModuleOn(TalvornModule::windows))
        return;
    const QList<WindowSnapshot> fresh =
        WindowSnapshot::visibleWindows(windowSystem(), QCoreApplication::applicationPid());
    QList<WindowSnapshot> merged = WindowSnapshot::mergeTitles(fresh, m_visibleWindows);
    if (merged != m_visibleWindows) {
        m_visibleWindows = std::move(merged);
        emit visibleWindowsChanged();
    }
    m_lastWindowRefresh = QDateTime::currentDateTime();
    emit lastWindowRefreshChanged();
    setWindowPermission(trustedPermission());
}

// Switching a module off abandons the action that belongs to it. For the windows module the batch,
// its undo list, the messages and the service's history go too.
void AppModel::windowModuleSwitched(TalvornModule module, bool enabled) {
    if (m_windowActionModule == module && !enabled)
        cancelWindowAction();
    if (module != TalvornModule::windows || enabled)
        return;
    // A new generation makes a running batch or undo see that it was replaced: its next callback
    // finishes the promise and leaves the state cleared here alone.
    m_batchGeneration = QUuid::createUuid();
    setArrangingBatch(false);
    m_batchUndo.clear();
    setCanRestoreBatch(false);
    setBatchMessage(std::nullopt);
    setWindowManagementFeedback(std::nullopt);
    m_windowActionService->resetHistory();
}

// As in the setters that follow, an equal value returns early, so the signal stands for a real
// change.
void AppModel::setWindowManagementFeedback(std::optional<WindowManagementFeedback> feedback) {
    if (feedback == m_windowManagementFeedback)
        return;
    m_windowManagementFeedback = std::move(feedback);
    emit windowManagementFeedbackChanged();
}

void AppModel::setWindowActionFeedback(std::optional<WindowActionFeedback> feedback) {
    if (feedback == m_windowActionFeedback)
        return;
    m_windowActionFeedback = std::move(feedback);
    emit windowActionFeedbackChanged();
}

void AppModel::setWindowActionInProgressID(std::optional<quint32> id) {
    if (id == m_windowActionInProgressID)
        return;
    m_windowActionInProgressID = id;
    emit windowActionInProgressIDChanged();
}

void AppModel::setArrangingBatch(bool arranging) {
    if (arranging == m_isArrangingBatch)
        return;
    m_isArrangingBatch = arranging;
    emit isArrangingBatchChanged();
}

void AppModel::setCanRestoreBatch(bool canRestore) {
    if (canRestore == m_canRestoreBatch)
        return;
    m_canRestoreBatch = canRestore;
    emit canRestoreBatchChanged();
}

void AppModel::setBatchMessage(std::optional<QString> message) {
    if (message == m_batchMessage)
        return;
    m_batchMessage = std::move(message);
    emit batchMessageChanged();
}

// Marks the window as busy and returns a token for the callback to present later. Each call makes
// a new token, so two actions on the same window can still be told apart.
QUuid AppModel::beginWindowAction(TalvornModule module, const WindowSnapshot& window) {
    const QUuid token = QUuid::createUuid();
    m_windowActionToken = token;
    m_windowActionModule = module;
    setWindowActionInProgressID(window.windowID);
    return token;
}

// A token that is no longer current belongs to an abandoned action, and clearing the state for it
// would end a newer one.
void AppModel::finishWindowAction(const QUuid& token) {
    if (m_windowActionToken != token)
        return;
    cancelWindowAction();
}

// Forgets the current action without cancelling its promise. The service may still complete the
// move, but the callback's token no longer matches and no feedback is set.
void AppModel::cancelWindowAction() {
    m_windowActionToken.reset();
    m_windowActionModule.reset();
    setWindowActionInProgressID(std::nullopt);
}

// Returns the first reason why the action cannot run now, or nothing if it can. The checks go from
// the module as a whole to the window and then to the particular action, so the message names the
// broadest obstacle.
std::optional<QString> AppModel::windowActionBlocker(WindowArrangement action,
                                                     const std::optional<WindowSnapshot>& window) const {
    const std::optional<ModuleState> state = moduleState(TalvornModule::windows);
    if (!state || !state->isEnabled)
        return QStringLiteral("Enable Window Management to arrange windows.");
    if (state->permission != ModulePermissionState::granted)
        return QStringLiteral("Arranging windows needs an X11 session with an EWMH window manager.");
    if (!window)
        return QStringLiteral("Choose a target window, or refresh the window inventory.");
    if (m_windowActionInProgressID || m_isArrangingBatch || m_isRestoringWorkspace)
        return QStringLiteral("Wait for the current window action to finish.");
    // A window that the system cannot describe, or that has no application id, cannot be matched
    // with the exclusions and is let through.
    if (const std::optional<platform::WindowDescription> described = windowSystem().window(window->windowID);
        described && !described->applicationId.isEmpty() &&
        m_windowBehavior.excludedBundleIDs.contains(described->applicationId))
        return QStringLiteral("This application is excluded in Window Management settings.");
    if (action == WindowArrangement::customRegion && !m_windowBehavior.selectedRegion())
        return QStringLiteral("Create and select a custom region in Window Management settings.");
    // The displays are counted at each call, so plugging one in lifts this obstacle without
    // further steps.
    if (movesBetweenDisplays(action) && windowSystem().displays().size() < 2)
        return QStringLiteral("Connect another display to use this action.");
    if (action == WindowArrangement::restore && !m_windowActionService->hasPreviousFrame(*window))
        return QStringLiteral("This window has no previous position to restore.");
    return std::nullopt;
}

QFuture<void> AppModel::arrangeFrontmostWindow(WindowArrangement arrangement) {
    if (!isModuleOn(TalvornModule::windows))
        return QtFuture::makeReadyFuture();
    const std::optional<WindowSnapshot> window = m_frontmostWindowProvider ? m_frontmostWindowProvider() : std::nullopt;
    if (window) {
        // Tells arrange that a refusal should also be shown on screen, since the user may not have
        // the settings page in view. arrange takes the flag before it starts the service and
        // passes its own copy to the callback.
        m_arrangingFromHotKey = true;
        QFuture<void> arranging = arrange(arrangement, *window);
        // arrange can return before it reads the flag, so it is cleared here too and cannot leak
        // into a later action started from the page.
        m_arrangingFromHotKey = false;
        return arranging;
    }
    const QString message = QStringLiteral("No manageable frontmost window was found.");
    setWindowManagementFeedback(WindowManagementFeedback{std::nullopt, arrangement, R::windowUnavailable, message});
    presentHotKeyRefusal(std::nullopt, message);
    return QtFuture::makeReadyFuture();
}

void AppModel::presentHotKeyRefusal(const std::optional<WindowSnapshot>& window, const QString& message) {
    // Widgets only exist in an application with a GUI; a model run without one says it on the page.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (!m_hotKeyRefusalNotice)
        m_hotKeyRefusalNotice = std::make_unique<HotKeyRefusalNotice>();
    // Without a window there are no bounds to pass, and the notice gets none.
    m_hotKeyRefusalNotice->present(window ? std::optional(window->bounds.toAlignedRect()) : std::nullopt, message);
}

// Starts one arrangement and returns a future that finishes with it, or one that is already
// finished if nothing was started. A snap carries its own destination and the display it was
// computed for.
QFuture<void> AppModel::arrange(WindowArrangement arrangement, const WindowSnapshot& window,
                                const std::optional<SnapPlacement>& snap) {
    if (!isModuleOn(TalvornModule::windows))
        return QtFuture::makeReadyFuture();
    const bool fromHotKey = std::exchange(m_arrangingFromHotKey, false);
    // A second action while one runs is dropped, not queued.
    if (m_isRestoringWorkspace || m_isArrangingBatch || m_windowActionInProgressID)
        return QtFuture::makeReadyFuture();
    // Access can change while the program runs, so it is read again before each action instead of
    // relying on the last refresh.
    setWindowPermission(trustedPermission());
    if (!isModuleOnAndGranted(TalvornModule::windows)) {
        const QString message = windowManagementMessage(R::permissionRequired, arrangement, window);
        setWindowManagementFeedback(WindowManagementFeedback{window.windowID, arrangement, R::permissionRequired, message});
        if (fromHotKey)
            presentHotKeyRefusal(window, message);
        return QtFuture::makeReadyFuture();
    }
    const QUuid token = beginWindowAction(TalvornModule::windows, window);
    auto promise = startedPromise();
    const QFuture<void> future = promise->future();
    // The one ending for all started arrangements. Feedback is set if the action is still current,
    // its module is on and the caller has not cancelled; the promise is finished in either case,
    // so the caller is not left waiting.
    auto completed = [this, token, promise, arrangement, window, fromHotKey](R result) {
        if (m_windowActionToken == token && isModuleOn(TalvornModule::windows) && !promise->isCanceled()) {
            // The access was lost between the check above and the move, so the module's state is
            // brought up to date.
            if (result == R::permissionRequired)
                setWindowPermission(trustedPermission());
            const QString message = windowManagementMessage(result, arrangement, window);
            setWindowManagementFeedback(WindowManagementFeedback{window.windowID, arrangement, result, message});
            if (fromHotKey && !isSuccess(result))
                presentHotKeyRefusal(window, message);
            if (isSuccess(result))
                refreshVisibleWindows();
        }
        finishWindowAction(token);
        promise->finish();
    };
    if (!snap) {
        m_windowActionService->perform(arrangement, window, std::nullopt, std::nullopt, cancelledBy(promise),
                                       std::move(completed));
        return future;
    }
    // The destination was worked out on a display that must still be exactly as it was.
    bool displayUnchanged = false;
    for (const DisplayGeometry& display : DisplayGeometry::currentDisplays(windowSystem()))
        displayUnchanged = displayUnchanged || display == snap->display;
    // Ending through completed rather than just returning also releases the token and finishes the
    // promise; otherwise the window would stay marked as busy and block further actions.
    if (!displayUnchanged) {
        completed(R::displayUnavailable);
        return future;
    }
    m_windowActionService->perform(arrangement, window, snap, std::nullopt, cancelledBy(promise), std::move(completed));
    return future;
}

// Moves the window to a saved region. Missing access, a malformed region or other running work
// ends it with a finished future and no message.
QFuture<void> AppModel::applyRegion(const SavedWindowRegion& region, const WindowSnapshot& window) {
    // Taken before the checks, so an early return cannot leave the flag set for the next action.
    const bool fromHotKey = std::exchange(m_arrangingFromHotKey, false);
    setWindowPermission(trustedPermission());
    const QList<DisplayGeometry> displays = DisplayGeometry::currentDisplays(windowSystem());
    if (!isModuleOnAndGranted(TalvornModule::windows) || !regionIsWellFormed(region) || m_windowActionInProgressID ||
        m_isArrangingBatch || m_isRestoringWorkspace)
        return QtFuture::makeReadyFuture();
    // The display and the frame are both settled before the action is marked as begun, so these
    // early returns have nothing to undo.
    const std::optional<qsizetype> index = DisplayPlacement::bestDisplayIndex(displays, window.bounds);
    if (!index)
        return QtFuture::makeReadyFuture();
    // The region is stored as fractions of a display, so it becomes a real frame just now, from
    // the visible area of the window's display and the gap currently set.
    const std::optional<QRectF> frame = region.region.frame(displays[*index].visibleFrame, m_windowBehavior.gap);
    if (!frame)
        return QtFuture::makeReadyFuture();
    const QUuid token = beginWindowAction(TalvornModule::windows, window);
    auto promise = startedPromise();
    const QFuture<void> future = promise->future();
    m_windowActionService->moveToFrame(window, *frame, cancelledBy(promise), [this, token, promise, window, fromHotKey](R result) {
        if (m_windowActionToken == token && isModuleOn(TalvornModule::windows) && !promise->isCanceled()) {
            const QString message = windowManagementMessage(result, WindowArrangement::customRegion, window);
            setWindowManagementFeedback(
                WindowManagementFeedback{window.windowID, WindowArrangement::customRegion, result, message});
            if (fromHotKey && !isSuccess(result))
                presentHotKeyRefusal(window, message);
            // Unlike in arrange, the list is read again after a failure too.
            refreshVisibleWindows();
        }
        finishWindowAction(token);
        promise->finish();
    });
    return future;
}

// Finds the region whose id matches the pressed shortcut and applies it to the frontmost window.
// Presses made while an earlier region action runs are dropped, and a key without a region does
// nothing.
void AppModel::handleRegionShortcut(const QString& key) {
    if (m_regionShortcutRunning)
        return;
    const auto region = std::find_if(m_windowBehavior.regions.cbegin(), m_windowBehavior.regions.cend(),
                                     [&key](const SavedWindowRegion& r) {
                                         // Keys are ids in upper case without braces, so {1a2b...}
                                         // is compared as 1A2B...; another spelling would match no
                                         // region.
                                         return r.id.toString(QUuid::WithoutBraces).toUpper() == key;
                                     });
    if (region == m_windowBehavior.regions.cend())
        return;
    const std::optional<WindowSnapshot> window = m_frontmostWindowProvider ? m_frontmostWindowProvider() : std::nullopt;
    if (!window) {
        presentHotKeyRefusal(std::nullopt, QStringLiteral("No manageable frontmost window was found."));
        return;
    }
    m_regionShortcutRunning = true;
    m_arrangingFromHotKey = true;
    m_regionShortcutTask = applyRegion(*region, *window);
    m_arrangingFromHotKey = false;
    // Finished or cancelled alike, the next press may start another region action.
    auto* watcher = new QFutureWatcher<void>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        m_regionShortcutRunning = false;
        // The watcher is still sending its signal here, so its deletion is left to the event loop.
        watcher->deleteLater();
    });
    // Set after the connection, so that a future which has already finished, as when applyRegion
    // refuses, is still noticed and the running flag is reset.
    watcher->setFuture(m_regionShortcutTask);
}

// Belongs to the switcher module, so it works with window arranging turned off, yet it shares the
// same one-at-a-time guard.
QFuture<void> AppModel::activateWindow(const WindowSnapshot& window) {
    if (!isModuleOn(TalvornModule::switcher) || m_windowActionInProgressID || m_isArrangingBatch ||
        m_isRestoringWorkspace)
        return QtFuture::makeReadyFuture();
    const QUuid token = beginWindowAction(TalvornModule::switcher, window);
    auto promise = startedPromise();
    const QFuture<void> future = promise->future();
    m_windowActionService->activate(window, cancelledBy(promise),
                                    [this, token, promise, window](WindowActivationResult result) {
                                        if (m_windowActionToken == token && isModuleOn(TalvornModule::switcher) &&
                                            !promise->isCanceled()) {
                                            setWindowActionFeedback(WindowActionFeedback{
                                                window.windowID, result, windowActivationMessage(result, window)});
                                            // The window list is read again after a successful
                                            // activation; a failed one leaves it as it was.
                                            if (result == WindowActivationResult::activated)
                                                refreshVisibleWindows();
                                        }
                                        finishWindowAction(token);
                                        promise->finish();
                                    });
    return future;
}

// Lays out the chosen windows on one display. The requested ids are matched against a fresh
// inventory, because windows may have closed since the user picked them.
QFuture<void> AppModel::arrangeBatch(const QSet<quint32>& windowIDs, WindowBatchLayout layout, quint32 displayID) {
    if (!isModuleOnAndGranted(TalvornModule::windows) || m_isArrangingBatch || m_isRestoringWorkspace ||
        m_windowActionInProgressID)
        return QtFuture::makeReadyFuture();
    const QList<DisplayGeometry> displays = DisplayGeometry::currentDisplays(windowSystem());
    const auto display = std::find_if(displays.cbegin(), displays.cend(),
                                      [displayID](const DisplayGeometry& d) { return d.displayID == displayID; });
    if (display == displays.cend())
        return QtFuture::makeReadyFuture();

    QList<WindowSnapshot> candidates;
    for (const WindowSnapshot& window :
         WindowSnapshot::visibleWindows(windowSystem(), QCoreApplication::applicationPid())) {
        // Walking the inventory rather than the set gives the windows a definite order, and the
        // frames are handed out in that order.
        if (!windowIDs.contains(window.windowID))
            continue;
        // Windows of excluded applications are left out here, but still count among the requested
        // ones and so appear as unavailable in the final message.
        const std::optional<platform::WindowDescription> described = windowSystem().window(window.windowID);
        if (described && !described->applicationId.isEmpty() &&
            m_windowBehavior.excludedBundleIDs.contains(described->applicationId))
            continue;
        candidates.append(window);
    }
    if (candidates.isEmpty()) {
        setBatchMessage(QStringLiteral("No selected windows are available. Refresh the inventory and try again."));
        return QtFuture::makeReadyFuture();
    }
    const std::optional<QList<QRectF>> frames =
        batchFrames(layout, int(candidates.size()), *display, m_windowBehavior.gap);
    // Returning here keeps the undo list of the previous batch, which is cleared once a new run
    // really starts.
    if (!frames)
        return QtFuture::makeReadyFuture();
    m_workspaceUndoID.reset();
    QList<WorkspacePlacement> placements;
    for (qsizetype i = 0; i < std::min(candidates.size(), frames->size()); ++i)
        placements.append(WorkspacePlacement{std::nullopt, candidates[i], (*frames)[i]});
    // The full number of requested ids is passed, not the number of candidates, so the message can
    // account for the windows that dropped out.
    return runWindowPlacements(placements, int(windowIDs.size()), false);
}

// Starts placing the windows one by one. With append the earlier undo entries stay, so one restore
// covers several runs. The workspace flag is not tested here, unlike in arrangeBatch, so a run may
// start while it is set.
QFuture<void> AppModel::runWindowPlacements(const QList<WorkspacePlacement>& placements, int requestedCount,
                                            bool append) {
    if (m_isArrangingBatch || m_windowActionInProgressID)
        return QtFuture::makeReadyFuture();
    auto run = std::make_shared<PlacementRun>();
    run->displays = DisplayGeometry::currentDisplays(windowSystem());
    run->generation = QUuid::createUuid();
    // From here on, callbacks of an earlier batch or undo no longer match and leave the state
    // alone.
    m_batchGeneration = run->generation;
    setArrangingBatch(true);
    if (!append)
        m_batchUndo.clear();
    run->undoBefore = m_batchUndo.size();
    setCanRestoreBatch(false);
    run->placements = placements;
    run->requested = requestedCount;
    // With 5 windows requested and 3 placements this starts at 2; the maximum keeps it from going
    // negative when there are more placements than requests.
    run->failed = std::max(0, requestedCount - int(placements.size()));
    run->promise = startedPromise();
    const QFuture<void> future = run->promise->future();
    placeNext(run);
    return future;
}

// Handles one window per call: it starts the move, and the callback calls it again for the next
// one. This keeps moves from overlapping and lets the stop conditions be tested between windows.
void AppModel::placeNext(const std::shared_ptr<PlacementRun>& run) {
    // The displays are read again before each window, because frames computed for the earlier
    // layout could land in the wrong place once it changes.
    const bool stop = run->next >= run->placements.size() || run->promise->isCanceled() ||
                      !isModuleOn(TalvornModule::windows) || m_batchGeneration != run->generation ||
                      DisplayGeometry::currentDisplays(windowSystem()) != run->displays;
    if (stop) {
        // For 5 requested windows and 3 placements, two good moves and one failed give 2 arranged,
        // 3 failed and 0 not attempted. Cancelling after the first good move gives 1, 2 and 2. A
        // replaced run writes no message, as the text now belongs to its successor.
        if (m_batchGeneration == run->generation) {
            setBatchMessage(QStringLiteral("Arranged %1 of %2. %3 unavailable or failed. %4 not attempted.")
                                .arg(m_batchUndo.size() - run->undoBefore)
                                .arg(countedNoun(run->requested, QStringLiteral("window")))
                                .arg(run->failed)
                                .arg(run->placements.size() - run->attempted));
        }
        finishBatch(run->generation);
        run->promise->finish();
        return;
    }
    const WorkspacePlacement placement = run->placements[run->next++];
    // The launch date is noted before the move and kept for the undo, because a process id alone
    // may later be given to another program.
    const std::optional<platform::ProcessState> process = windowSystem().process(placement.window.processID);
    const std::optional<QDateTime> launchDate = process ? process->launchDate : std::nullopt;
    m_windowActionToken = QUuid::createUuid();
    m_windowActionModule = TalvornModule::windows;
    setWindowActionInProgressID(placement.window.windowID);
    ++run->attempted;
    m_windowActionService->moveToFrame(
        placement.window, placement.frame, cancelledBy(run->promise),
        [this, run, placement, launchDate](R result) {
            // The batch was replaced or its module switched off while the window moved. The
            // promise is finished without an undo entry, and finishBatch itself ignores an
            // outdated generation.
            if (m_batchGeneration != run->generation || !isModuleOn(TalvornModule::windows)) {
                finishBatch(run->generation);
                run->promise->finish();
                return;
            }
            const std::optional<EarlierFrame> previous = m_windowActionService->previousFrame(placement.window);
            // A move counts as arranged if the window's earlier frame is known as well. Without
            // that frame it could not be undone, so it is added to the failures.
            if (isSuccess(result) && previous)
                m_batchUndo.append(WindowBatchUndo{placement.window, *previous, placement.frame, launchDate});
            else
                ++run->failed;
            placeNext(run);
        });
}

// Ends the batch that is still current: it frees the guards, offers a restore if there are undo
// entries, and reads the new window positions.
void AppModel::finishBatch(const QUuid& generation) {
    if (m_batchGeneration != generation)
        return;
    cancelWindowAction();
    setArrangingBatch(false);
    setCanRestoreBatch(!m_batchUndo.isEmpty());
    refreshVisibleWindows();
}

// Puts the windows of the last batch back. The undo list is copied and left in place until the run
// ends, so a run that gets replaced does not overwrite it.
QFuture<void> AppModel::restoreLastBatch() {
    if (!isModuleOn(TalvornModule::windows) || m_isArrangingBatch || m_isRestoringWorkspace ||
        m_windowActionInProgressID)
        return QtFuture::makeReadyFuture();
    auto run = std::make_shared<UndoRun>();
    run->generation = QUuid::createUuid();
    m_batchGeneration = run->generation;
    setArrangingBatch(true);
    run->entries = m_batchUndo;
    run->promise = startedPromise();
    const QFuture<void> future = run->promise->future();
    restoreNext(run);
    return future;
}

// Skips entries that no longer apply within the loop and returns once a move has started; the
// callback then enters again at the next entry. When none are left, end closes the run.
void AppModel::restoreNext(const std::shared_ptr<UndoRun>& run) {
    auto end = [this, run] {
        // What was kept becomes the new undo list. Of 4 entries with 2 restored, 1 closed and 1
        // failed, the failed one remains and can be tried again.
        m_batchUndo = isModuleOn(TalvornModule::windows) ? run->kept : QList<WindowBatchUndo>();
        setCanRestoreBatch(!m_batchUndo.isEmpty());
        setBatchMessage(QStringLiteral("Restored %1. Windows moved or closed since the batch were left unchanged.")
                            .arg(countedNoun(run->restored, QStringLiteral("window"))));
        finishBatchRestore(run->generation);
        run->promise->finish();
    };
    while (run->next < run->entries.size()) {
        // A newer run now owns the undo list and the message, so this one finishes its promise and
        // touches neither.
        if (m_batchGeneration != run->generation) {
            finishBatchRestore(run->generation);
            run->promise->finish();
            return;
        }
        // The current entry and those after it are kept, so a cancelled undo can be taken up again
        // later. Moving next to the end makes the run close normally.
        if (run->promise->isCanceled() || !isModuleOn(TalvornModule::windows)) {
            run->kept.append(run->entries.mid(run->next));
            run->next = run->entries.size();
            break;
        }
        const WindowBatchUndo entry = run->entries[run->next++];
        // Without a launch date there is no proof that the process is still the same one, so the
        // entry is dropped.
        if (!entry.processLaunchDate)
            continue;
        const std::optional<platform::ProcessState> process = windowSystem().process(entry.window.processID);
        // The process must be running with the same launch date; a different date means that its
        // id has been reused.
        if (!process || process->terminated || !process->launchDate || *process->launchDate != *entry.processLaunchDate)
            continue;
        std::optional<WindowSnapshot> current;
        for (const WindowSnapshot& window :
             WindowSnapshot::visibleWindows(windowSystem(), QCoreApplication::applicationPid())) {
            if (window.windowID != entry.window.windowID || window.processID != entry.window.processID)
                continue;
            const std::optional<platform::WindowDescription> described = windowSystem().window(window.windowID);
            // The window has to be where the batch put it, compared with its resize increment
            // taken into account. If it has been moved since, its new position is respected and
            // the entry is dropped.
            if (described && FrameMatch{described->resizeIncrement}.holds(window.bounds, entry.placed)) {
                current = window;
                break;
            }
        }
        if (!current)
            continue;
        beginWindowAction(TalvornModule::windows, *current);
        // The fresh snapshot is passed on rather than the one saved with the batch, together with
        // the frame from before the batch.
        m_windowActionService->moveToEarlier(*current, entry.original, cancelledBy(run->promise),
                                             [this, run, entry](R result) {
                                                 if (m_batchGeneration != run->generation ||
                                                     !isModuleOn(TalvornModule::windows)) {
                                                     finishBatchRestore(run->generation);
                                                     run->promise->finish();
                                                     return;
                                                 }
                                                 if (isSuccess(result))
                                                     ++run->restored;
                                                 else
                                                     run->kept.append(entry);
                                                 // A failed move does not end the undo; the remaining
                                                 // windows still get their turn.
                                                 restoreNext(run);
                                             });
        return;
    }
    end();
}

// The counterpart of finishBatch for an undo. It leaves the restore flag alone, because end has
// already set it from the kept entries.
void AppModel::finishBatchRestore(const QUuid& generation) {
    if (m_batchGeneration != generation)
        return;
    setArrangingBatch(false);
    cancelWindowAction();
    refreshVisibleWindows();
}

} // namespace talvorn
