#pragma once

#include "TALVORN/shell/entry/scenes/ActionMenuState.h"

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace talvorn {

class AppModel;
class SceneBridge;

// The application's menu commands on one main window's menu bar. Linux has no application menu, so
// its items (restart, quit) end the File menu, the nearest equivalent place.
//
// Items that depend on state are enabled from the action menu state's precomputed flags and follow
// them as soon as it publishes new ones. Lives as a child of its menu bar. Main thread only.
class ApplicationMenuCommands final : public QObject {
    Q_OBJECT

public:
    ApplicationMenuCommands(QMenuBar& menuBar, AppModel& model, ActionMenuState& state, SceneBridge& bridge);

    // The item with this title, or none.
    QAction* action(const QString& title) const;

private:
    // One menu item. A command of a tool adds a row to commands(); an item without `enabled` is always
    // enabled.
    struct Command {
        // The menu's title, or "Menu/Submenu" for an item of a submenu.
        QString menu;
        QString title;
        QKeySequence shortcut;
        std::function<void()> perform;
        std::function<bool(const ActionMenuState::Flags&)> enabled;
        bool separatorBefore = false;
    };
    std::vector<Command> commands();
    // The Go menu: home, the favourite pages, the six groups and the tools, each only where its page
    // exists. Built again whenever the favourites change.
    void buildGoMenu();
    void applyFlags();
    void restart();

    QMenuBar& m_menuBar;
    AppModel& m_model;
    ActionMenuState& m_state;
    SceneBridge& m_bridge;
    QMenu* m_goMenu = nullptr;
    std::vector<std::pair<QAction*, std::function<bool(const ActionMenuState::Flags&)>>> m_flagged;
};

} // namespace talvorn
