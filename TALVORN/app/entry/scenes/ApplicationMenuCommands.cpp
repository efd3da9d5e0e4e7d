/*
 * Fills the menu bar from a table of commands and keeps conditional ones in step with the menu
 * state's flags. The constructor turns each entry of commands into an action; these reach the rest
 * of the application through the bridge, apart from restarting, which asks for confirmation and
 * then goes to the model. The menu bar is the parent of this object, so the model, the state and
 * the bridge must outlive it.
 */
#include "TALVORN/app/entry/scenes/ApplicationMenuCommands.h"

#include "TALVORN/app/entry/scenes/ConfirmRestart.h"
#include "TALVORN/app/entry/scenes/SceneBridge.h"
#include "TALVORN/app/model/AppModel.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>

namespace talvorn {

namespace {

const QString fileMenu = QStringLiteral("File");
const QString helpMenu = QStringLiteral("Help");

} // namespace

ApplicationMenuCommands::ApplicationMenuCommands(QMenuBar& menuBar, AppModel& model, ActionMenuState& state,
                                                 SceneBridge& bridge)
    : QObject(&menuBar)
    , m_menuBar(menuBar)
    , m_model(model)
    , m_state(state)
    , m_bridge(bridge) {
    QHash<QString, QMenu*> menus;
    for (Command& command : commands()) {
        // A new hash entry starts as null, so the first command that names a menu creates it and
        // later ones join it; menus therefore stand in the order the table first names them.
        QMenu*& menu = menus[command.menu];
        if (!menu)
            menu = m_menuBar.addMenu(command.menu);
        if (command.separatorBefore)
            menu->addSeparator();
        QAction* action = menu->addAction(command.title);
        action->setShortcut(command.shortcut);
        connect(action, &QAction::triggered, this, [perform = std::move(command.perform)] { perform(); });
        // Only commands with a condition are tracked; the others stay enabled.
        if (command.enabled)
            m_flagged.emplace_back(action, std::move(command.enabled));
    }
    connect(&m_state, &ActionMenuState::flagsChanged, this, &ApplicationMenuCommands::applyFlags);
    // The signal reports later changes only, so the present flags are applied once here.
    applyFlags();
}

std::vector<ApplicationMenuCommands::Command> ApplicationMenuCommands::commands() {
    // The restart item's title follows the safe-mode reason, which never changes during a run.
    const QString restartTitle =
        m_model.safeMode() ? QStringLiteral("Restart Normally…") : QStringLiteral("Restart in Safe Mode…");
    return {
        // Without a navigation router there is no current page to open a second window on, so the new
        // window starts the way a first one does.
        {fileMenu,
         QStringLiteral("New Window"),
         QKeySequence(Qt::CTRL | Qt::Key_N),
         [this] {
             // The bridge's action is looked up when the item is triggered, so it may be set after
             // the menus are built; while unset, the item does nothing.
             if (m_bridge.openWindowAction())
                 m_bridge.openWindowAction()(QStringLiteral("main"));
         },
         {},
         false},
        // The tray's panel, for desktops that show no tray.
        {fileMenu,
         QStringLiteral("Quick Controls"),
         {},
         [this] {
             if (m_bridge.showQuickControlsAction())
                 m_bridge.showQuickControlsAction()();
         },
         {},
         false},
        {fileMenu, restartTitle, {}, [this] { restart(); }, {}, true},
        {fileMenu,
         QStringLiteral("Quit TALVORN"),
         QKeySequence(Qt::CTRL | Qt::Key_Q),
         [this] { m_bridge.requestQuit(); },
         {},
         true},
        {helpMenu,
         QStringLiteral("Acknowledgements…"),
         {},
         [this] {
             if (m_bridge.openWindowAction())
                 m_bridge.openWindowAction()(QStringLiteral("acknowledgements"));
         },
         {},
         false},
    };
}

// The title must match exactly, ellipsis included, and the first match in menu order wins. The
// restart item's title depends on the mode, so a lookup has to use the current one.
QAction* ApplicationMenuCommands::action(const QString& title) const {
    for (QAction* menuAction : m_menuBar.actions()) {
        if (QMenu* menu = menuAction->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->text() == title)
                    return item;
            }
        }
    }
    return nullptr;
}

void ApplicationMenuCommands::applyFlags() {
    for (const auto& [action, enabled] : m_flagged)
        action->setEnabled(enabled(m_state.flags()));
}

void ApplicationMenuCommands::restart() {
    if (!m_model.canRelaunch())
        return;
    const bool intoSafeMode = !m_model.safeMode();
    if (!confirmRestart(intoSafeMode, m_menuBar.window()))
        return;
    // A normal run has no safe-mode reason, so it relaunches with --safe-mode; a run in safe mode
    // relaunches with no arguments.
    m_model.relaunch(intoSafeMode ? QStringList{QStringLiteral("--safe-mode")} : QStringList{});
}

} // namespace talvorn
