/*
 * Builds the main window's menu bar from a table of commands and sends each click on to the model,
 * its router or the bridge. The constructor turns the table into menus once, attaches the Fans
 * submenu when there is a fan controller, and then inserts the Go menu, which is refilled whenever
 * the interface preferences change. Items with a condition are kept beside their predicate and
 * switched on or off when the state's flags change. The table has to be processed before Go is
 * placed, since Go takes its position from the menus the table created.
 */
#include "TALVORN/shell/entry/scenes/ApplicationMenuCommands.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"

#include "TALVORN/maintenance/update/UpdateController.h"
#include "TALVORN/shell/entry/scenes/ConfirmRestart.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/DestinationSection.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/settings/HelpLinks.h"
#include "TALVORN/vocabulary/PageSection.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/power/fans/FanControlMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>
#include <QMenu>
#include <QMenuBar>
#include <utility>

namespace talvorn {

namespace {

// "&" marks each menu's mnemonic: Alt and the letter open it.
const QString fileMenu = QStringLiteral("&File");
const QString viewMenu = QStringLiteral("&View");
const QString helpMenu = QStringLiteral("&Help");
const QString goMenu = QStringLiteral("&Go");
// These constants serve both as titles and as keys of the constructor's menu map, so a command's
// path has to begin with the exact text, mnemonic included; another spelling would create a second
// top-level menu. A submenu's path is this text, a slash and the submenu's title.
const QString actionsMenu = QStringLiteral("&Actions");

// The maker's support mailbox; the help centre and community server are shared with Settings.
const char* const supportLink = "mailto:support@talvorn.app";

// The desktop picks the program by the link's scheme, so the mailto link goes to the mail program
// and a web link to the browser. The text is read as Latin-1, so other characters in a link have
// to be percent-encoded.
void openFixedLink(const char* link) {
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(link)));
}

// A title as the user reads it, without its mnemonic mark.
QString plainTitle(const QString& title) {
    // A doubled "&&" stands for a real ampersand in Qt titles, so it is parked as \x01 while the
    // single marks are removed. "Cut && &Paste" becomes "Cut \x01 &Paste", then "Cut \x01 Paste"
    // and finally "Cut & Paste"; removing the marks first would lose the ampersand too.
    QString plain = title;
    plain.replace(QLatin1String("&&"), QLatin1String("\x01"));
    plain.remove(QLatin1Char('&'));
    plain.replace(QLatin1String("\x01"), QLatin1String("&"));
    return plain;
}

// The pages that have a key of their own in the Go menu.
QKeySequence pageKey(TalvornDestination page) {
    using D = TalvornDestination;
    // A page not listed gets an empty sequence, which means no shortcut. Keep these keys distinct
    // from those of the tools and the command table: Qt treats a key shared by two enabled actions
    // of a window as ambiguous and triggers neither.
    switch (page) {
    case D::home:
        return QKeySequence(Qt::CTRL | Qt::Key_0);
    case D::text:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T);
    case D::sound:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_A);
    case D::displays:
        return QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_D);
    case D::shelf:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B);
    case D::apps:
        return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_I);
    default:
        return {};
    }
}

// The Go menu's Tools, in menu order: each opens the page that hosts the module, on that module.
struct ToolItem {
    TalvornModule module;
    QKeySequence key;
};

const std::vector<ToolItem>& toolItems() {
    using M = TalvornModule;
    // Built on the first call and then reused, so refilling the Go menu does not create the list
    // again.
    static const std::vector<ToolItem> items{
        {M::pdf, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_P)},
        {M::images, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_I)},
        {M::archives, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_Z)},
        {M::rename, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R)},
        {M::modelData, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_M)},
        {M::duplicates, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D)},
        {M::diskSpace, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_U)},
        {M::ocr, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {M::favorites, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
    };
    return items;
}

} // namespace

// The menu bar is the Qt parent and deletes this object with itself. The connections below name
// this as their context, so they end when it does and no click reaches a destroyed object.
ApplicationMenuCommands::ApplicationMenuCommands(QMenuBar& menuBar, AppModel& model, ActionMenuState& state,
                                                 SceneBridge& bridge)
    : QObject(&menuBar)
    , m_menuBar(menuBar)
    , m_model(model)
    , m_state(state)
    , m_bridge(bridge) {
    // Maps a full path, such as "&File" or "&Actions/&Microphone", to its menu. A menu is created
    // when the first command for it turns up, so the table's order is also the order of the menus,
    // and both microphone commands land in one submenu.
    QHash<QString, QMenu*> menus;
    // The returned table lives until the loop ends. The non-const reference allows the functions
    // to be moved out of each entry, so an entry must not be used again after its turn.
    for (Command& command : commands()) {
        const QString top = command.menu.section(QLatin1Char('/'), 0, 0);
        QMenu*& topMenu = menus[top];
        if (!topMenu)
            topMenu = m_menuBar.addMenu(top);
        QMenu* menu = topMenu;
        // For "&Actions/&Microphone" the top is "&Actions" and the part after the slash,
        // "&Microphone", titles the submenu. A path without a slash equals its top and its command
        // goes straight into that menu.
        if (command.menu != top) {
            QMenu*& sub = menus[command.menu];
            if (!sub)
                sub = topMenu->addMenu(command.menu.section(QLatin1Char('/'), 1));
            menu = sub;
        }
        if (command.separatorBefore)
            menu->addSeparator();
        QAction* action = menu->addAction(command.title);
        action->setShortcut(command.shortcut);
        // The connection takes over the function, which is why the item still works after the
        // command table is gone.
        connect(action, &QAction::triggered, this, [perform = std::move(command.perform)] { perform(); });
        // Only commands with a condition are tracked; the others stay enabled for good.
        if (command.enabled)
            m_flagged.emplace_back(action, std::move(command.enabled));
    }
    // The Fans submenu follows the fan controller rather than the command table's flags.
    if (FanControlController* fans = m_model.fans()) {
        // Normally this finds the menu the table has created. The fallback places a new one before
        // Help, or at the end of the bar when there is no Help, because insertMenu appends on a
        // null position.
        QMenu*& actions = menus[actionsMenu];
        if (!actions)
            actions = m_menuBar.insertMenu(menus.value(helpMenu) ? menus.value(helpMenu)->menuAction() : nullptr,
                                           new QMenu(actionsMenu, &m_menuBar))
                          ->menu();
        QMenu* submenu = actions->addMenu(FanControlMenu::title);
        submenu->setObjectName(QStringLiteral("fansMenu"));
        new FanControlMenu(*submenu, *fans, [this] {
            // The route is set before the window is shown, so the window is already pointed at the
            // fans when it comes up.
            m_model.router().showSection(PageSection::systemFans);
            m_bridge.showMainWindow();
        });
    }
    // Go sits before Actions and Help, as menus of a window's own places do.
    m_goMenu = new QMenu(goMenu, &m_menuBar);
    // insertMenu places Go in front of the given action. With the present table the bar reads
    // File, View, Go, Actions, Help.
    if (QMenu* actions = menus.value(actionsMenu))
        m_menuBar.insertMenu(actions->menuAction(), m_goMenu);
    else if (QMenu* help = menus.value(helpMenu))
        m_menuBar.insertMenu(help->menuAction(), m_goMenu);
    else
        m_menuBar.addMenu(m_goMenu);
    buildGoMenu();
    // Favorites come from the preferences, so a change refills the menu. The menu object itself
    // stays, and with it its place in the bar.
    connect(&m_model.interfaceSettings(), &InterfaceSettings::preferencesChanged, this,
            &ApplicationMenuCommands::buildGoMenu);
    connect(&m_state, &ActionMenuState::flagsChanged, this, &ApplicationMenuCommands::applyFlags);
    // Flag changes from before the connection were missed, so the current flags are applied once
    // here; otherwise conditional items would stay enabled until the next change.
    applyFlags();
}

void ApplicationMenuCommands::buildGoMenu() {
    // This deletes the items the menu owns, along with their connections and shortcuts, which
    // frees the pages' keys for the new items.
    m_goMenu->clear();
    // The click handler copies page and module because it runs long after this method has
    // returned. An empty module means the page alone; a tool passes its module as well.
    const auto addPage = [this](QMenu* menu, TalvornDestination page, std::optional<TalvornModule> module,
                                const QString& title, const QKeySequence& key) {
        QAction* item = menu->addAction(title);
        item->setShortcut(key);
        connect(item, &QAction::triggered, this, [this, page, module] {
            m_model.router().showDestination(page, module);
            m_bridge.showMainWindow();
        });
    };
    addPage(m_goMenu, TalvornDestination::home, std::nullopt, destinationTitle(TalvornDestination::home),
            pageKey(TalvornDestination::home));
    // A titled section is drawn as a separator line of its own, so the groups after Home bring no
    // plain separator besides: two lines would stand between Home and the first group.
    QList<TalvornDestination> favorites;
    // Favorites that were never set count as an empty list.
    for (TalvornDestination page : m_model.interfaceSettings().preferences().favoriteDestinations.value_or(
             QList<TalvornDestination>{})) {
        // Filtering before anything is drawn means that a list holding only destinations without a
        // page adds no bare "Favorites" title.
        if (hasDestinationPage(page))
            favorites.append(page);
    }
    if (!favorites.isEmpty()) {
        m_goMenu->addSection(QStringLiteral("Favorites"));
        // Favorites carry no shortcut, since the same page is listed again in its section with its
        // key, and a key on both items would be ambiguous.
        for (TalvornDestination page : favorites)
            addPage(m_goMenu, page, std::nullopt, destinationTitle(page), {});
    }
    // Hidden pages stay here: hiding is the sidebar's own choice.
    for (const DestinationSection& section : destinationSections()) {
        QList<TalvornDestination> pages;
        for (TalvornDestination page : section.destinations) {
            if (hasDestinationPage(page))
                pages.append(page);
        }
        // A section left without pages would show as a title with nothing below it.
        if (pages.isEmpty())
            continue;
        m_goMenu->addSection(section.title);
        for (TalvornDestination page : pages)
            addPage(m_goMenu, page, std::nullopt, destinationTitle(page), pageKey(page));
    }

    // Stays null until the first tool with a page is found, so without such a tool neither the
    // separator nor an empty Tools menu appears.
    QMenu* tools = nullptr;
    for (const ToolItem& tool : toolItems()) {
        const TalvornDestination page = destinationForModule(tool.module);
        if (!hasDestinationPage(page))
            continue;
        if (!tools) {
            m_goMenu->addSeparator();
            tools = m_goMenu->addMenu(QStringLiteral("Tools"));
        }
        addPage(tools, page, tool.module, moduleNavigationTitle(tool.module), tool.key);
    }
}

// An entry gives the menu path, title, shortcut, action, condition and whether a separator goes
// above it. An empty condition leaves the item enabled. The actions fetch devices and handlers at
// the moment of the click, not while the table is built, so one that arrives later is still picked
// up.
std::vector<ApplicationMenuCommands::Command> ApplicationMenuCommands::commands() {
    // The restart item's title follows the safe-mode reason, which never changes during a run.
    const QString restartTitle =
        m_model.safeMode() ? QStringLiteral("&Restart Normally…") : QStringLiteral("&Restart in Safe Mode…");
    return {
        // Without a navigation router there is no current page to open a second window on, so the new
        // window starts the way a first one does.
        {fileMenu,
         QStringLiteral("&New Window"),
         QKeySequence(Qt::CTRL | Qt::Key_N),
         [this] {
             // The first parentheses fetch the bridge's action and the second run it with the
             // window's name. While no action is set, the click does nothing.
             if (m_bridge.openWindowAction())
                 m_bridge.openWindowAction()(QStringLiteral("main"));
         },
         {},
         false},
        // The tray's panel, for desktops that show no tray.
        {fileMenu,
         QStringLiteral("Quick &Controls"),
         {},
         [this] {
             if (m_bridge.showQuickControlsAction())
                 m_bridge.showQuickControlsAction()();
         },
         {},
         false},
        // Starts a check the user asked for; the update window shows how it ends.
        {fileMenu,
         QStringLiteral("Check for &Updates…"),
         {},
         [this] { m_model.updates().check(true); },
         {},
         true},
        {fileMenu,
         QStringLiteral("&Settings…"),
         QKeySequence(Qt::CTRL | Qt::Key_Comma),
         [this] {
             if (m_bridge.openSettingsAction())
                 m_bridge.openSettingsAction()();
         },
         {},
         false},
        {fileMenu, restartTitle, {}, [this] { restart(); }, {}, true},
        {fileMenu,
         QStringLiteral("&Quit TALVORN"),
         QKeySequence(Qt::CTRL | Qt::Key_Q),
         [this] { m_bridge.requestQuit(); },
         {},
         true},
        // A sidebar hidden because the window is narrow comes back by hand.
        {viewMenu,
         QStringLiteral("Show &Sidebar"),
         {},
         [this] {
             // The view is looked up at the click among the descendants of the menu bar's
             // top-level window, so no pointer to it has to be kept here.
             if (auto* view = m_menuBar.window()->findChild<MainWindowView*>())
                 view->setSidebarShown(true);
         },
         {},
         false},
        {viewMenu,
         QStringLiteral("&Quick Actions…"),
         QKeySequence(Qt::CTRL | Qt::Key_K),
         [this] { m_model.setCommandPalettePresented(true); },
         {},
         true},
        // Opens also while Text Actions is off: the editor then says so.
        {viewMenu,
         QStringLiteral("&Text Actions"),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
         [this] { showTextActionsWindow(m_model); },
         {},
         false},
        // Opens also while Task Monitor is off: its page then says so.
        {viewMenu,
         QStringLiteral("Task &Monitor"),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T),
         [this] { showTaskMonitorWindow(m_model); },
         {},
         false},
        // The Shelf's own panel, beside whatever the main window shows.
        {viewMenu,
         QStringLiteral("S&helf Panel"),
         {},
         [this] { showShelfWindow(m_model); },
         {},
         false},
        {actionsMenu + QStringLiteral("/&Keep Awake"),
         QStringLiteral("Sleep &History…"),
         {},
         [this] {
             m_model.router().showSection(PageSection::awakeSleep);
             m_bridge.showMainWindow();
         },
         {},
         false},
        {actionsMenu + QStringLiteral("/&Microphone"),
         QStringLiteral("&Toggle Input Mute"),
         {},
         [this] {
             // The flag that enables this item was applied earlier, and the controller or its
             // microphone may be absent by now, so both are tested again.
             if (m_model.audioDevices() && m_model.audioDevices()->microphone())
                 m_model.audioDevices()->microphone()->toggleMute();
         },
         [](const ActionMenuState::Flags& flags) { return flags.microphoneCanChange; },
         false},
        {actionsMenu + QStringLiteral("/&Microphone"),
         QStringLiteral("&End Microphone Hold"),
         {},
         [this] {
             if (m_model.audioDevices() && m_model.audioDevices()->microphone())
                 m_model.audioDevices()->microphone()->releaseHold();
         },
         [](const ActionMenuState::Flags& flags) { return flags.microphoneHeld; },
         false},
        {actionsMenu,
         QStringLiteral("Clear All Software &Dimming"),
         {},
         [this] {
             if (m_model.displays())
                 m_model.displays()->dimming().clearAll(QStringLiteral("All TALVORN software dimming is cleared."));
         },
         [](const ActionMenuState::Flags& flags) { return flags.dimming; },
         true},
        {actionsMenu,
         QStringLiteral("Stop &Camera Preview"),
         {},
         [this] {
             if (m_model.camera())
                 m_model.camera()->stop(QStringLiteral("Camera stopped."), false);
         },
         [](const ActionMenuState::Flags& flags) { return flags.camera; },
         false},
        // Opening the tour neither reads nor changes how far it got.
        {helpMenu,
         QStringLiteral("&Welcome to TALVORN…"),
         {},
         [this] {
             if (m_bridge.openWindowAction())
                 m_bridge.openWindowAction()(QStringLiteral("welcome"));
         },
         {},
         false},
        {helpMenu, QStringLiteral("TALVORN &Help Center"), {}, [] { openFixedLink(helpCenterLink); }, {}, true},
        {helpMenu, QStringLiteral("Join the TALVORN &Discord"), {}, [] { openFixedLink(communityLink); }, {}, false},
        {helpMenu, QStringLiteral("&Contact Support…"), {}, [] { openFixedLink(supportLink); }, {}, false},
        {helpMenu,
         QStringLiteral("&Diagnostics…"),
         {},
         [this] {
             if (m_bridge.openWindowAction())
                 m_bridge.openWindowAction()(QStringLiteral("diagnostics"));
         },
         {},
         true},
        {helpMenu,
         QStringLiteral("&Acknowledgements…"),
         {},
         [this] {
             if (m_bridge.openWindowAction())
                 m_bridge.openWindowAction()(QStringLiteral("acknowledgements"));
         },
         {},
         false},
        {helpMenu,
         QStringLiteral("A&bout TALVORN"),
         {},
         [this] {
             if (m_bridge.openWindowAction())
                 m_bridge.openWindowAction()(QStringLiteral("about"));
         },
         {},
         true},
    };
}

// Searches the bar from left to right, one submenu deep, and answers the first match or null. Pass
// the title without mnemonic marks, "Quit TALVORN" for example. Top-level titles such as "File"
// are not matched, but a submenu's title answers that submenu's own action. A page that is also a
// favorite is found under Favorites first, where it has no shortcut. Don't keep a pointer to a Go
// item, since the next refill deletes it.
QAction* ApplicationMenuCommands::action(const QString& title) const {
    for (QAction* menuAction : m_menuBar.actions()) {
        if (QMenu* menu = menuAction->menu()) {
            for (QAction* item : menu->actions()) {
                if (plainTitle(item->text()) == title)
                    return item;
                if (QMenu* submenu = item->menu()) {
                    for (QAction* inner : submenu->actions()) {
                        if (plainTitle(inner->text()) == title)
                            return inner;
                    }
                }
            }
        }
    }
    return nullptr;
}

// Asks each stored predicate about the current flags; with microphoneHeld false, "End Microphone
// Hold" turns grey. The list holds plain pointers to items from the command table, whose menus are
// not refilled. A Go item must not be added to it, because buildGoMenu would delete the item and
// leave its pointer behind.
void ApplicationMenuCommands::applyFlags() {
    for (const auto& [action, enabled] : m_flagged)
        action->setEnabled(enabled(m_state.flags()));
}

void ApplicationMenuCommands::restart() {
    // Checked before the question, so the user is never asked to confirm a restart that cannot
    // happen.
    if (!m_model.canRelaunch())
        return;
    // The restart always switches to the other mode: a normal run passes "--safe-mode" to the new
    // process, and a safe-mode run passes no arguments, which brings TALVORN back normally.
    const bool intoSafeMode = !m_model.safeMode();
    if (!confirmRestart(intoSafeMode, m_menuBar.window()))
        return;
    m_model.relaunch(intoSafeMode ? QStringList{QStringLiteral("--safe-mode")} : QStringList{});
}

} // namespace talvorn
