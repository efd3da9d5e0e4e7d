#pragma once

#include "TALVORN/app/mainwindow/ControlTile.h"

#include <QWidget>
#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class AppModel;
class InterfaceSettings;
class SceneBridge;

// The quick-controls view in the status item's panel: the board of controls and a footer that opens
// the main window, the settings window or quits.
//
// Built by the panel's owner for every opening with the model and the scene bridge (both must outlive
// it) and the owner's two actions; every new view opens on the board. Main thread only.
class MenuBarPanelView final : public QWidget {
    Q_OBJECT

public:
    MenuBarPanelView(AppModel& model, SceneBridge& bridge, std::function<void()> close,
                     std::function<void()> showQuickActions, QWidget* parent = nullptr);
    ~MenuBarPanelView() override;

    AppModel& model() const { return m_model; }
    InterfaceSettings& interface() const;
    // The tile whose detail is shown; none shows the board.
    std::optional<ControlTile> opened() const { return m_opened; }

    // "Open TALVORN": the Home page in the main window.
    void openHome();
    // "Settings": closes the panel and opens the settings window when one can be opened.
    void openSettings();
    // "Quit TALVORN": asks the application to quit; the panel stays until the application goes.
    void quit();

private:
    QWidget* makeFooter();

    AppModel& m_model;
    SceneBridge& m_bridge;
    std::function<void()> m_close;
    std::function<void()> m_showQuickActions;
    std::optional<ControlTile> m_opened;
    QVBoxLayout* m_layout = nullptr;
};

} // namespace talvorn
