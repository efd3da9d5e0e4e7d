#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace talvorn {

// The one process-wide way for code that is not a view (the status item, shortcuts, notifications,
// the panel) to open windows and bring the main window forward.
//
// One instance per process: start-up owns it and hands it by reference to everything that needs it,
// so tests build their own. Main thread only.
//
// The open actions are absent until the scenes install theirs; a caller that finds one absent does
// nothing more. Nothing is cleared while the application runs.
class SceneBridge final {
public:
    // Opens the window with this scene identifier ("main" opens a new main window; a single window
    // that is already open comes forward instead).
    using OpenWindowAction = std::function<void(const QString& identifier)>;
    using OpenSettingsAction = std::function<void()>;
    // Asks the application to quit, so every running tool can finish or cancel first.
    using QuitAction = std::function<void()>;

    SceneBridge() = default;
    SceneBridge(const SceneBridge&) = delete;
    SceneBridge& operator=(const SceneBridge&) = delete;

    const OpenWindowAction& openWindowAction() const { return m_openWindowAction; }
    void setOpenWindowAction(OpenWindowAction action) { m_openWindowAction = std::move(action); }

    const OpenSettingsAction& openSettingsAction() const { return m_openSettingsAction; }
    void setOpenSettingsAction(OpenSettingsAction action) { m_openSettingsAction = std::move(action); }

    // Opens the quick-controls panel. Installed by the status item, so the panel is reachable from the
    // main window where the desktop shows no tray.
    using ShowQuickControlsAction = std::function<void()>;
    const ShowQuickControlsAction& showQuickControlsAction() const { return m_showQuickControlsAction; }
    void setShowQuickControlsAction(ShowQuickControlsAction action) { m_showQuickControlsAction = std::move(action); }

    void setQuitAction(QuitAction action) { m_quitAction = std::move(action); }
    // The user's "Quit TALVORN": through the quit action once start-up installed it, else the event
    // loop simply ends.
    void requestQuit() const;

    // Brings the first visible main window (a top-level window whose identifier begins with "main",
    // in the order the windows were created) to the front, restoring it when it is minimised. When none
    // qualifies, opens a new one through the open-window action, or does nothing without it.
    void showMainWindow() const;

    // The window showMainWindow would bring forward, or none.
    static QWidget* firstVisibleMainWindow();

private:
    OpenWindowAction m_openWindowAction;
    OpenSettingsAction m_openSettingsAction;
    ShowQuickControlsAction m_showQuickControlsAction;
    QuitAction m_quitAction;
};

} // namespace talvorn
