#pragma once

#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"
#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/actions/SnapPlacement.h"
#include "TALVORN/windows/batch/WindowBatchLayout.h"
#include "TALVORN/vocabulary/SavedWindowRegion.h"
#include "TALVORN/windows/core/WindowActionFeedback.h"
#include "TALVORN/windows/core/WindowManagementFeedback.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "TALVORN/windows/core/WindowSnapshot.h"
#include "TALVORN/windows/workspaces/WindowWorkspace.h"
#include "TALVORN/windows/workspaces/WorkspaceCandidate.h"
#include "TALVORN/windows/workspaces/WorkspaceDisplay.h"

#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

class WindowActionManaging;
class WindowExtrasController;
class WindowSwitcherController;
class WindowWorkspaceStore;
struct WindowConfiguration;

namespace platform {
struct RunningApplication;
} // namespace platform

// Window management as the window tool's pages, sheets and views see it: the windows on screen, the
// arrangement shortcuts and their registration, the preferences, the running window action, several
// windows at once and saved workspaces, with the modules that switch it. The application model is the
// one implementation; it owns the services behind it. Each piece of state has its own change signal,
// emitted only when the value really changed. Main thread only.
//
// Each asynchronous action answers a future that finishes when it has ended; a caller that cancels it
// gets no feedback published, and the action still ends properly.
class WindowManagementModel : public ModuleDirectory {
    Q_OBJECT

public:
    using ModuleDirectory::ModuleDirectory;

    // One of the change signals below or the modules' one, for views that follow several at once.
    using Signal = void (WindowManagementModel::*)();

    // The display name of a running application that is a known window utility.
    static std::optional<QString> competingWindowUtilityName(const platform::RunningApplication& application);
    // What to do about a shortcut another program holds. On X11 that is often the window manager's
    // own key bindings, so it is named (`windowManager` empty: none says its name).
    static QString takenShortcutAdvice(const QString& windowManager);

    // Shortcuts and their registration.
    virtual const QMap<WindowArrangement, KeyboardShortcut>& windowShortcuts() const = 0;
    virtual std::optional<KeyboardShortcut> windowShortcut(WindowArrangement arrangement) const = 0;
    virtual const QMap<WindowArrangement, GlobalHotKeyRegistrationState>& windowShortcutRegistrationStates() const = 0;
    // Keyed by the region's identifier as upper-case UUID text.
    virtual const QMap<QString, GlobalHotKeyRegistrationState>& regionShortcutStates() const = 0;
    // The window switcher's keys under "primary" and "currentApp"; a key is absent while unset.
    virtual const QMap<QString, KeyboardShortcut>& switcherShortcuts() const = 0;
    virtual const QSet<QString>& switcherShortcutConflicts() const = 0;
    // The running window manager's name; empty when none says.
    virtual QString windowManagerName() const = 0;
    // Names of the running window utilities that may hold the same keys, sorted.
    virtual const QStringList& competingWindowUtilities() const = 0;
    // The one registration pass over every owner of global shortcuts, now.
    virtual void registerGlobalShortcuts() = 0;
    // A shortcut recorder starts (true) or stops (false) recording; global shortcuts pause meanwhile.
    virtual void setShortcutRecording(bool recording) = 0;
    // Asks the session again whether TALVORN may manage windows and writes the answer as the window
    // modules' permission when it changed.
    virtual void refreshWindowPermission() = 0;
    // With a window module on: asks the session for the trust (where it has a way to grant it), then
    // writes the answer as the window modules' permission.
    virtual void refreshWindowAccess() = 0;

    // Preferences.
    virtual bool isEdgeSnappingEnabled() const = 0;
    virtual void setEdgeSnappingEnabled(bool enabled) = 0;
    virtual const WindowManagementPreferences& windowBehavior() const = 0;
    // Kept, saved and the shortcuts registered again when they pass their validity check and fit the
    // settings store's limit; refused (false) with nothing changed otherwise.
    virtual bool updateWindowBehavior(const WindowManagementPreferences& behavior) = 0;
    // Imported window settings; false, with nothing changed, for an invalid configuration.
    virtual bool applyWindowConfiguration(const WindowConfiguration& configuration) = 0;

    // Windows and window actions.
    virtual WindowActionManaging& windowActionService() const = 0;
    // Other applications' windows on screen, front to back, as of the last refresh.
    virtual const QList<WindowSnapshot>& visibleWindows() const = 0;
    virtual const std::optional<QDateTime>& lastWindowRefresh() const = 0;
    // Rebuilds the list while a window module is on.
    virtual void refreshVisibleWindows() = 0;
    // The window a window action acts on now.
    virtual std::optional<quint32> windowActionInProgressID() const = 0;
    virtual const std::optional<WindowManagementFeedback>& windowManagementFeedback() const = 0;
    virtual const std::optional<WindowActionFeedback>& windowActionFeedback() const = 0;
    // Why `action` cannot run on `window` now, in one sentence; none when it may run.
    virtual std::optional<QString> windowActionBlocker(WindowArrangement action,
                                                       const std::optional<WindowSnapshot>& window) const = 0;
    // `snap` only for an edge-snap drop.
    virtual QFuture<void> arrange(WindowArrangement arrangement, const WindowSnapshot& window,
                                  const std::optional<SnapPlacement>& snap = std::nullopt) = 0;
    virtual QFuture<void> applyRegion(const SavedWindowRegion& region, const WindowSnapshot& window) = 0;
    virtual QFuture<void> activateWindow(const WindowSnapshot& window) = 0;

    // Several windows at once.
    virtual bool isArrangingBatch() const = 0;
    virtual bool canRestoreBatch() const = 0;
    virtual const std::optional<QString>& batchMessage() const = 0;
    virtual QFuture<void> arrangeBatch(const QSet<quint32>& windowIDs, WindowBatchLayout layout, quint32 displayID) = 0;
    // Moves back the windows of the last group that are still where it put them.
    virtual QFuture<void> restoreLastBatch() = 0;

    // Saved workspaces.
    virtual WindowWorkspaceStore& workspaces() const = 0;
    virtual bool isRestoringWorkspace() const = 0;
    virtual const std::optional<QString>& workspaceMessage() const = 0;
    // What the last restore that ran to its end could not place; none when it placed everything.
    virtual const std::optional<WindowWorkspace>& pendingWorkspace() const = 0;
    // `retry` adds to the group of an earlier restore of the same workspace; cancelling stops it.
    virtual QFuture<void> restoreWorkspace(const WindowWorkspace& workspace, bool retry) = 0;
    // What a workspace captures or a restore matches against now.
    virtual QList<WorkspaceCandidate> workspaceCandidates() const = 0;
    virtual QList<WorkspaceDisplay> workspaceDisplays() const = 0;

    // The window switcher, once its start-up step has made it; null before.
    virtual WindowSwitcherController* switcher() const = 0;
    // The window extras, made on first use and kept for the run.
    virtual WindowExtrasController& windowExtras() = 0;

signals:
    void windowShortcutsChanged();
    void windowShortcutRegistrationStatesChanged();
    void regionShortcutStatesChanged();
    void activeWindowShortcutRecordersChanged();
    void switcherShortcutConflictsChanged();
    void isEdgeSnappingEnabledChanged();
    void windowBehaviorChanged();
    void competingWindowUtilitiesChanged();
    // Another window manager took over: its name, and which keys it leaves free, may differ.
    void windowManagerChanged();
    void visibleWindowsChanged();
    void lastWindowRefreshChanged();
    void windowActionInProgressIDChanged();
    void windowManagementFeedbackChanged();
    void windowActionFeedbackChanged();
    void isArrangingBatchChanged();
    void canRestoreBatchChanged();
    void batchMessageChanged();
    void isRestoringWorkspaceChanged();
    void workspaceMessageChanged();
    void pendingWorkspaceChanged();
    void isEdgeSnappingMonitoringChanged();
};

} // namespace talvorn
