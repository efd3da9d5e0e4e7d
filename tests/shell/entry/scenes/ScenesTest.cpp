/*
 * Drives the windows and menus of the application over a model built from fakes. A typical test
 * builds the model, a SceneBridge and then Scenes on both, opens "main", triggers menu actions by
 * their titles, and checks the router, the open windows or a callback set on the bridge. Scenes
 * connects itself to the bridge when constructed, and requests such as quitting travel through the
 * bridge, so tests can count them without ending the process. Tests that depend on focus or on the
 * first frame save a finished tour beforehand, so that no welcome window opens.
 */
#include "TALVORN/shell/entry/scenes/Scenes.h"
#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "TALVORN/maintenance/onboarding/OnboardingView.h"
#include "TALVORN/kit/KitScreenFit.h"

#include "TALVORN/shell/entry/scenes/AcknowledgementsView.h"
#include "TALVORN/shell/entry/scenes/ApplicationMenuCommands.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/capture/screenshots/ScreenshotsView.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/mainwindow/DestinationPage.h"
#include "TALVORN/shell/mainwindow/SidebarGroupHeading.h"
#include "TALVORN/shell/mainwindow/SidebarRow.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/shell/mainwindow/TalvornSidebar.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "tests/shell/entry/scenes/ModalAlerts.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"

#include "TALVORN/shell/entry/CommandLine.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QLabel>
#include <QMainWindow>
#include <QScreen>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

namespace talvorn {
namespace {

using testing::ModalAlerts;
using testing::SceneTestModel;

// Titles as read, without the mnemonic marks.
QString plain(QString title) {
    // Edits its own copy of the title, so "&File" reads as "File" and the action keeps its
    // mnemonic.
    return title.remove(QLatin1Char('&'));
}

// Keeps the bar's order, so comparisons against the result also pin the order of the menus.
QStringList menuTitles(QMenuBar& bar) {
    QStringList titles;
    for (QAction* action : bar.actions())
        titles.append(plain(action->text()));
    return titles;
}

// Reads one menu's direct items, with a separator as "-", so an expected list pins grouping as
// well as order. An unknown title gives an empty list. The menu is never opened, so its items have
// to be in place already.
QStringList itemTitles(QMenuBar& bar, const QString& menuTitle) {
    QStringList titles;
    for (QAction* action : bar.actions()) {
        if (plain(action->text()) != menuTitle)
            continue;
        for (QAction* item : action->menu()->actions())
            titles.append(item->isSeparator() ? QStringLiteral("-") : plain(item->text()));
    }
    return titles;
}

// The commands object lives beneath the window's menu bar, which is how a test reaches it without
// Scenes handing it out. Each main window has its own.
ApplicationMenuCommands& commandsOf(QMainWindow& window) {
    auto* commands = window.menuBar()->findChild<ApplicationMenuCommands*>();
    EXPECT_NE(commands, nullptr);
    return *commands;
}

TEST(ScenesTest, OpensAMainWindowThroughTheBridgeAndFrontsItAfterwards) {
    SceneTestModel app;
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    // Nothing here sets this action, and a fresh bridge has none, so it can only come from
    // constructing Scenes.
    ASSERT_TRUE(bridge.openWindowAction());

    bridge.showMainWindow();
    ASSERT_EQ(scenes.mainWindows().size(), 1);
    QMainWindow& window = *scenes.mainWindows()[0];
    talvorn::testing::writeShot(window, QStringLiteral("main-window"));
    // The request said "main"; Scenes adds a running number, and the prefix is how the bridge
    // recognises main windows.
    EXPECT_EQ(window.objectName(), QStringLiteral("main-1"));
    // The window opens on Home, the page the model's router starts with.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Home"));
    // 1100 × 720, within the screen's available area (the offscreen screen is narrower).
    EXPECT_EQ(window.size(), QSize(1100, 720).boundedTo(KitScreenFit::room(window.screen()->availableGeometry())));
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(qobject_cast<MainWindowView*>(window.centralWidget()), nullptr);

    // Now a visible main window exists, so the bridge fronts it and the count stays at 1.
    bridge.showMainWindow();
    EXPECT_EQ(scenes.mainWindows().size(), 1);
}

// Watches the whole application, since the window and its view are made inside the scenes: what the
// main window's sidebar held when the view was first shown, and what the window held when its first
// exposure (the one its first frame is painted for) arrived.
class FirstFrameWatch final : public QObject {
public:
    // The defaults describe a window with nothing in it, so whatever read() can't find stays a
    // failure.
    struct AtExposure {
        bool pageShown = false;
        bool pageFillsItsArea = false;
        std::size_t rows = 0;
        bool rowsLaidOut = false;
        QString title;
    };
    // Both are optional so that "not seen yet" differs from "seen with 0 rows". The empty state
    // also serves as the guard that lets only the first event be recorded.
    std::optional<std::size_t> rowsWhenShown;
    std::optional<AtExposure> atFirstExposure;

    // A filter on the application object sees events for the objects of the main thread before
    // they do, so it can watch a window that doesn't exist yet. It must be installed before the
    // window is opened.
    FirstFrameWatch() { qApp->installEventFilter(this); }
    ~FirstFrameWatch() override { qApp->removeEventFilter(this); }

    // Only observes: the base class answers false, so the event goes on to its receiver.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !rowsWhenShown)
            if (auto* view = qobject_cast<MainWindowView*>(watched))
                rowsWhenShown = view->sidebar()->rows().size();
        // Expose events go to the QWindow and not to the widget, so the main window is found by
        // comparing its window handle with the receiver. Exposures of other windows leave the
        // record empty.
        if (event->type() == QEvent::Expose && !atFirstExposure)
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<QMainWindow*>(top); window && window->windowHandle() == watched)
                    if (auto* view = qobject_cast<MainWindowView*>(window->centralWidget()))
                        atFirstExposure = read(*window, *view);
        return QObject::eventFilter(watched, event);
    }

private:
    static AtExposure read(QMainWindow& window, MainWindowView& view) {
        AtExposure seen;
        seen.title = window.windowTitle();
        // Without a page both page flags stay false.
        if (DestinationPage* page = view.destinationPage()) {
            seen.pageShown = page->isVisible();
            // The emptiness check is needed because two rectangles that were never laid out would
            // be equal and pass as a filled area.
            seen.pageFillsItsArea = !page->geometry().isEmpty() && page->geometry() == view.pageArea()->contentsRect();
        }
        const std::vector<SidebarRow*>& rows = view.sidebar()->rows();
        seen.rows = rows.size();
        // all_of is true for an empty range, so a sidebar without rows has to be ruled out first.
        seen.rowsLaidOut = !rows.empty() && std::ranges::all_of(rows, [](SidebarRow* row) {
            return row->isVisible() && !row->geometry().isEmpty();
        });
        return seen;
    }
};

// Pins the order of a window's start: show first, then build rows and page, yet have both finished
// before the first frame. Building earlier would delay the window; building later would paint a
// frame with gaps.
TEST(ScenesTest, TheMainWindowIsShownBeforeItsRowsAndPageAreBuiltAndItsFirstFrameHoldsThemLaidOut) {
    SceneTestModel app(std::nullopt, {{OnboardingController::progressKey,
                                       OnboardingController::Progress{2, true, true}.encoded()}});
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    // Declared after Scenes and before the window opens: it catches the very first show event, and
    // it is removed again before the windows are destroyed.
    FirstFrameWatch watch;

    scenes.openWindow(QStringLiteral("main"));
    QMainWindow& window = *scenes.mainWindows()[0];
    // The exposure arrives through the event loop, so the test has to let it run, for up to 5
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.atFirstExposure.has_value(); }, 5000))
        << "the main window was never exposed";

    // Shown (and so mapped by a window manager) while the sidebar still had no rows.
    ASSERT_TRUE(watch.rowsWhenShown.has_value());
    // An exact 0, read from inside the show event, proves that the rows weren't built beforehand.
    EXPECT_EQ(*watch.rowsWhenShown, 0u);
    // Yet by the first exposure, everything the frame shows is built, shown and laid out.
    const auto& seen = *watch.atFirstExposure;
    EXPECT_TRUE(seen.pageShown) << "Home was not shown when the first frame was painted";
    EXPECT_TRUE(seen.pageFillsItsArea) << "Home was not laid out in the page area for the first frame";
    EXPECT_GT(seen.rows, 1u);
    EXPECT_TRUE(seen.rowsLaidOut) << "a sidebar row was hidden or had no place in the first frame";
    // Mapped with the title of the page it was about to show, which it keeps.
    EXPECT_EQ(seen.title, QStringLiteral("Home"));
    // Read again after the frame, to catch a title that was right at exposure and then replaced.
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Home"));
}

// Compares the symbols the first frame needed with those prepared in advance: a symbol that had to
// be drawn on the spot lands in a list, and that list must be empty once the window has been
// exposed.
TEST(ScenesTest, TheFirstFrameFindsEverySymbolItShowsDrawnAhead) {
    SceneTestModel app(std::nullopt, {{OnboardingController::progressKey,
                                       OnboardingController::Progress{2, true, true}.encoded()}});
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    // The result of the take call below is dropped on purpose: it clears what earlier work in this
    // process left in the list, so the later take speaks for this window.
    FirstFrameWatch watch;
    (void)KitSymbols::takeUnpreparedDraws();

    scenes.openWindow(QStringLiteral("main"));
    QMainWindow& window = *scenes.mainWindows()[0];
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.atFirstExposure.has_value(); }, 5000))
        << "the main window was never exposed";

    // What the frame shows of the cases that once read their SVG on the main thread: a folded sidebar
    // group's chevron and Home's all-quiet check.
    auto* view = qobject_cast<MainWindowView*>(window.centralWidget());
    ASSERT_NE(view, nullptr);
    // This check and the next give the empty list its meaning. If neither the chevron nor the
    // all-quiet row were on screen, no unprepared draws would prove nothing about them.
    EXPECT_TRUE(std::ranges::any_of(view->sidebar()->headings(),
                                    [](SidebarGroupHeading* heading) { return heading->showsChevron(); }))
        << "no sidebar group showed its chevron";
    const QWidget* quiet = window.findChild<QWidget*>(QStringLiteral("all-quiet"));
    EXPECT_TRUE(quiet && quiet->isVisible()) << "Home did not show its all-quiet row";
    const QStringList unprepared = KitSymbols::takeUnpreparedDraws();
    EXPECT_TRUE(unprepared.isEmpty()) << "the first frame read and drew these symbols on the main thread: "
                                      << unprepared.join(QStringLiteral(", ")).toStdString();
}

// Pins the wording, order and grouping of the menus, then triggers commands one after another on
// the same window. The later steps build on the earlier ones: the second window, for example,
// stays open to the end.
TEST(ScenesTest, MenusHoldTheCommandsThatExist) {
    // A user who finished the tour: no tour window takes the focus from the windows opened here.
    SceneTestModel app(std::nullopt, {{OnboardingController::progressKey,
                                       OnboardingController::Progress{2, true, true}.encoded()}});
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    scenes.openWindow(QStringLiteral("main"));
    QMainWindow& window = *scenes.mainWindows()[0];
    QMenuBar& bar = *window.menuBar();

    EXPECT_EQ(menuTitles(bar), (QStringList{QStringLiteral("File"), QStringLiteral("View"), QStringLiteral("Go"),
                                            QStringLiteral("Actions"), QStringLiteral("Help")}));
    EXPECT_EQ(itemTitles(bar, QStringLiteral("Actions")),
              (QStringList{QStringLiteral("Keep Awake"), QStringLiteral("Microphone"), QStringLiteral("-"),
                           QStringLiteral("Clear All Software Dimming"), QStringLiteral("Stop Camera Preview")}));
    EXPECT_EQ(itemTitles(bar, QStringLiteral("File")),
              (QStringList{QStringLiteral("New Window"), QStringLiteral("Quick Controls"), QStringLiteral("-"),
                           QStringLiteral("Check for Updates…"), QStringLiteral("Settings…"), QStringLiteral("-"), QStringLiteral("Restart in Safe Mode…"),
                           QStringLiteral("-"), QStringLiteral("Quit TALVORN")}));
    EXPECT_EQ(itemTitles(bar, QStringLiteral("Help")),
              (QStringList{QStringLiteral("Welcome to TALVORN…"), QStringLiteral("-"),
                           QStringLiteral("TALVORN Help Center"), QStringLiteral("Join the TALVORN Discord"),
                           QStringLiteral("Contact Support…"), QStringLiteral("-"), QStringLiteral("Diagnostics…"),
                           QStringLiteral("Acknowledgements…"), QStringLiteral("-"), QStringLiteral("About TALVORN")}));
    EXPECT_EQ(itemTitles(bar, QStringLiteral("View")),
              (QStringList{QStringLiteral("Show Sidebar"), QStringLiteral("-"), QStringLiteral("Quick Actions…"),
                           QStringLiteral("Text Actions"), QStringLiteral("Task Monitor"), QStringLiteral("Shelf Panel")}));
    // Every menu and item has a mnemonic: Alt and a letter reach it from the keyboard.
    for (QAction* menu : bar.actions()) {
        EXPECT_TRUE(menu->text().contains(QLatin1Char('&'))) << menu->text().toStdString();
        for (QAction* item : menu->menu()->actions()) {
            // The items of the Go menu are exempt; its own title on the bar is still checked
            // above.
            if (!item->isSeparator() && !plain(menu->text()).startsWith(QLatin1String("Go"))) {
                EXPECT_TRUE(item->text().contains(QLatin1Char('&'))) << item->text().toStdString();
            }
        }
    }

    // Actions are looked up by their plain title, without the mnemonic mark but with the ellipsis
    // where there is one: "Settings…", not "Settings".
    ApplicationMenuCommands& commands = commandsOf(window);
    EXPECT_EQ(commands.action(QStringLiteral("New Window"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(commands.action(QStringLiteral("Quit TALVORN"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Q")));
    EXPECT_EQ(commands.action(QStringLiteral("Settings…"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));
    for (QAction* action : {commands.action(QStringLiteral("New Window")),
                            commands.action(QStringLiteral("Restart in Safe Mode…")),
                            commands.action(QStringLiteral("Acknowledgements…"))})
        EXPECT_TRUE(action->isEnabled());

    // This command is in none of the item lists above, yet it is found by title and takes the
    // router to its page.
    ASSERT_NE(commands.action(QStringLiteral("Sleep History…")), nullptr);
    commands.action(QStringLiteral("Sleep History…"))->trigger();
    EXPECT_EQ(app.model->router().destination(), TalvornDestination::keepAwake);

    commands.action(QStringLiteral("New Window"))->trigger();
    ASSERT_EQ(scenes.mainWindows().size(), 2);
    // Numbering goes on from the first window, so the second is "main-2".
    EXPECT_EQ(scenes.mainWindows()[1]->objectName(), QStringLiteral("main-2"));

    int quits = 0;
    // Set after the menus were built, so the command has to look up the bridge's action when
    // triggered and not when created. The counter replaces a real quit.
    bridge.setQuitAction([&quits] { ++quits; });
    commands.action(QStringLiteral("Quit TALVORN"))->trigger();
    EXPECT_EQ(quits, 1);

    // The tray's panel opens from the window too, for desktops without a tray.
    int panels = 0;
    bridge.setShowQuickControlsAction([&panels] { ++panels; });
    commands.action(QStringLiteral("Quick Controls"))->trigger();
    EXPECT_EQ(panels, 1);

    // Settings and About are within reach of the window; About names this build's version.
    commands.action(QStringLiteral("Settings…"))->trigger();
    EXPECT_NE(scenes.singleWindow(QStringLiteral("settings")), nullptr);
    commands.action(QStringLiteral("About TALVORN"))->trigger();
    QWidget* about = scenes.singleWindow(QStringLiteral("about"));
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About TALVORN"));
    auto* version = about->findChild<QLabel*>(QStringLiteral("aboutVersion"));
    ASSERT_NE(version, nullptr);
    // Compared with the version the command line reports, so the two can't drift apart and the
    // test needs no edit for a release.
    EXPECT_EQ(version->text(), QStringLiteral("Version ") + CommandLine::version());
    talvorn::testing::writeShot(*about, QStringLiteral("about-window"));
    // Escape closes it as it would a dialog.
    ASSERT_TRUE(QTest::qWaitForWindowActive(about));
    QTest::keyClick(about, Qt::Key_Escape);
    // The window may be deleted a little after the key press, so its disappearance is polled for.
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return !scenes.singleWindow(QStringLiteral("about")); }))
        << "Escape closes the About window";

    // A sidebar hidden by hand (or by width) comes back from the View menu.
    auto* view = window.findChild<MainWindowView*>();
    // Hidden first, so the command has something to bring back.
    view->setSidebarShown(false);
    commands.action(QStringLiteral("Show Sidebar"))->trigger();
    EXPECT_TRUE(view->isSidebarShown());
}

// The menus as the user sees them open, for the record.
TEST(ScenesTest, MenuShotsWithSettingsAndAbout) {
    SceneTestModel app;
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    scenes.openWindow(QStringLiteral("main"));
    QMenuBar& bar = *scenes.mainWindows()[0]->menuBar();
    for (QAction* menu : bar.actions()) {
        const QString title = plain(menu->text());
        if (title != QLatin1String("File") && title != QLatin1String("Help"))
            continue;
        // popup() returns at once, where exec() would block the test until someone closed the
        // menu.
        menu->menu()->popup(QPoint(100, 100));
        talvorn::testing::writeShot(*menu->menu(), QStringLiteral("menu-") + title.toLower());
        menu->menu()->close();
    }
}

// Checks the Go menu's pages and their order. A favourite is set first, so "AI Usage" is expected
// twice: straight after Home as the favourite, and later in its own group.
TEST(ScenesTest, TheGoMenuListsOnlyPagesThatExist) {
    SceneTestModel app;
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    scenes.openWindow(QStringLiteral("main"));
    QMainWindow& window = *scenes.mainWindows()[0];
    // Every page has landed: a favourite shows once more after Home.
    ASSERT_TRUE(app.model->interfaceSettings().toggleFavorite(TalvornDestination::aiUsage).value_or(false));
    // Read after the favourite was set and without opening the menu, so the change must already
    // have reached its items. Separators stay in the list until their own rules have been checked,
    // then they are dropped to compare names alone.
    QStringList pages = itemTitles(*window.menuBar(), QStringLiteral("Go"));
    // A group's section is its one separator: never two in a row, none to close the menu.
    EXPECT_FALSE(pages.join(QLatin1Char('|')).contains(QStringLiteral("-|-"))) << pages.join(QLatin1Char('|')).toStdString();
    EXPECT_NE(pages.last(), QStringLiteral("-"));
    pages.removeAll(QStringLiteral("-"));
    EXPECT_EQ(pages, (QStringList{QStringLiteral("Home"), QStringLiteral("AI Usage"), QStringLiteral("Keep Awake"), QStringLiteral("Battery"),
                                  QStringLiteral("System"), QStringLiteral("Windows"), QStringLiteral("Radial Menu"), QStringLiteral("Launcher"),
                                  QStringLiteral("Clipboard"), QStringLiteral("Clean Paste"), QStringLiteral("Text"),
                                  QStringLiteral("Dictation"), QStringLiteral("Capture"), QStringLiteral("Screenshots"), QStringLiteral("To-Do"), QStringLiteral("Notes"),
                                  QStringLiteral("Timer"), QStringLiteral("Teleprompter"), QStringLiteral("Sound"), QStringLiteral("Camera"),
                                  QStringLiteral("Displays"), QStringLiteral("Island"), QStringLiteral("Tray"), QStringLiteral("Mouse"), QStringLiteral("Wallpapers"), QStringLiteral("Shelf"), QStringLiteral("File Tools"),
                                  QStringLiteral("Storage"), QStringLiteral("Apps"), QStringLiteral("Profiles"), QStringLiteral("Rules"), QStringLiteral("Tasks"), QStringLiteral("AI Usage"),
                                  QStringLiteral("Tools")}))
        << pages.join(QLatin1Char('|')).toStdString();

    ApplicationMenuCommands& commands = commandsOf(window);
    QAction* home = commands.action(QStringLiteral("Home"));
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->shortcut(), QKeySequence(QStringLiteral("Ctrl+0")));
    // The model starts on Home, so without leaving it first the trigger would prove nothing.
    app.model->router().showDestination(TalvornDestination::battery);
    home->trigger();
    EXPECT_EQ(app.model->router().destination(), TalvornDestination::home);
    EXPECT_EQ(SceneBridge::firstVisibleMainWindow(), &window);
}

// The Screenshots session's editor has its page beside Capture in a normal start: a row in the sidebar
// and an item in the Go menu, each opening the page, which says it is not the capture editor.
TEST(ScenesTest, TheScreenshotsPageOpensFromTheSidebarAndTheGoMenuBesideCapture) {
    SceneTestModel app;
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    scenes.openWindow(QStringLiteral("main"));
    QMainWindow& window = *scenes.mainWindows()[0];
    auto* view = qobject_cast<MainWindowView*>(window.centralWidget());
    ASSERT_NE(view, nullptr);
    // Switched on with the window already open; the rows are read straight afterwards, so the
    // sidebar has to follow the model without being reopened.
    app.model->setModuleEnabled(TalvornModule::screenshots, true);

    QList<TalvornDestination> rows;
    SidebarRow* screenshotsRow = nullptr;
    // Collects the destinations in display order, so the position beside Capture can be checked,
    // and remembers the row to click.
    for (SidebarRow* row : view->sidebar()->rows()) {
        rows.append(row->destination());
        if (row->destination() == TalvornDestination::screenshots)
            screenshotsRow = row;
    }
    ASSERT_NE(screenshotsRow, nullptr) << "no Screenshots row in the sidebar";
    EXPECT_EQ(rows.indexOf(TalvornDestination::screenshots), rows.indexOf(TalvornDestination::capture) + 1);
    // One click has to pass through the router to the page and on to the window title, which the
    // next checks follow.
    screenshotsRow->click();
    ASSERT_NE(view->destinationPage(), nullptr);
    EXPECT_EQ(view->destinationPage()->destination(), TalvornDestination::screenshots);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Screenshots"));
    EXPECT_NE(view->destinationPage()->findChild<ScreenshotsView*>(), nullptr) << "the page holds no screenshot session";
    auto* note = view->destinationPage()->findChild<KitText*>(QStringLiteral("screenshotsEditorNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), screenshotsEditorNote);
    EXPECT_TRUE(note->text().contains(QStringLiteral("capture editor")));
    // Lets pending layout and paint events run, so the shot shows the finished page.
    QApplication::processEvents();
    talvorn::testing::writeShot(window, QStringLiteral("screenshots-page-in-window"));

    // Back to Home, so that arriving at Screenshots below can only be the menu item's doing.
    app.model->router().showDestination(TalvornDestination::home);
    QAction* item = nullptr;
    // Searches the Go menu itself and not the commands object, because the item's place in that
    // menu is what is being tested.
    for (QAction* action : window.menuBar()->actions())
        if (plain(action->text()) == QStringLiteral("Go"))
            for (QAction* entry : action->menu()->actions())
                if (plain(entry->text()) == QStringLiteral("Screenshots"))
                    item = entry;
    ASSERT_NE(item, nullptr) << "no Screenshots item in the Go menu";
    item->trigger();
    EXPECT_EQ(app.model->router().destination(), TalvornDestination::screenshots);
    ASSERT_NE(view->destinationPage(), nullptr);
    EXPECT_NE(view->destinationPage()->findChild<ScreenshotsView*>(), nullptr);

    // A plain visit to Capture still asks it for nothing (no recording, no text recognition).
    app.model->router().showDestination(TalvornDestination::capture);
    // Capture and Screenshots are two destinations, but a visit to Capture reports the screenshots
    // module too.
    EXPECT_EQ(app.model->router().module(), std::optional<TalvornModule>(TalvornModule::screenshots));
}

TEST(ScenesTest, AcknowledgementsWindowOpensOnceAndComesForwardAgain) {
    SceneTestModel app;
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    scenes.openWindow(QStringLiteral("main"));
    QAction* item = commandsOf(*scenes.mainWindows()[0]).action(QStringLiteral("Acknowledgements…"));

    item->trigger();
    QWidget* window = scenes.singleWindow(QStringLiteral("acknowledgements"));
    ASSERT_NE(window, nullptr);
    talvorn::testing::writeShot(*window, QStringLiteral("acknowledgements-window"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Acknowledgements"));
    EXPECT_EQ(window->size(), QSize(560, 500));
    auto* view = window->findChild<AcknowledgementsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->text().contains(QStringLiteral("GoogleTest")));

    // Minimised so that the second trigger has a visible effect. The same pointer afterwards
    // proves the window was reused, and its state proves it was restored.
    window->showMinimized();
    item->trigger();
    EXPECT_EQ(scenes.singleWindow(QStringLiteral("acknowledgements")), window);
    EXPECT_FALSE(window->isMinimized());
    // Never mistaken for a main window.
    EXPECT_NE(SceneBridge::firstVisibleMainWindow(), window);

    // An unknown identifier is ignored: no window is made and none is registered under that name.
    scenes.openWindow(QStringLiteral("no-such-window"));
    EXPECT_EQ(scenes.singleWindow(QStringLiteral("no-such-window")), nullptr);
}

// A window without a menu bar still quits on Ctrl+Q; one that only shows something closes on Escape
// (About closes on it by itself).
TEST(ScenesTest, SingleWindowsQuitOnCtrlQAndTheOnesThatOnlyShowCloseOnEscape) {
    SceneTestModel app;
    SceneBridge bridge;
    int quits = 0;
    bridge.setQuitAction([&quits] { ++quits; });
    Scenes scenes(*app.model, bridge);
    for (const char* identifier : {"acknowledgements", "about"}) {
        SCOPED_TRACE(identifier);
        scenes.openWindow(QString::fromLatin1(identifier));
        // A QPointer turns null when its widget is deleted. Escape may delete the window or only
        // hide it, and the last check accepts either.
        QPointer<QWidget> window = scenes.singleWindow(QString::fromLatin1(identifier));
        ASSERT_NE(window, nullptr);
        window->activateWindow();
        // Shortcuts reach only the active window, and activation is asynchronous, so keys sent
        // earlier could be lost.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        // The counter runs on across both windows, so each round compares with its own starting
        // value.
        const int before = quits;
        // Sent to the focus widget, as a real key press would be, so a view that swallowed the key
        // would be noticed. The window itself takes the key when nothing has focus.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), Qt::Key_Q,
                        Qt::ControlModifier);
        EXPECT_EQ(quits, before + 1) << "Ctrl+Q did not reach the quit";
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.data(), Qt::Key_Escape);
        EXPECT_TRUE(window.isNull() || !window->isVisible()) << "Escape left the window open";
    }
}

TEST(ScenesTest, AcknowledgementsLinkTheirAddressesAndEscapeTheRest) {
    // One input with three traps: a full stop right after an address, an ampersand inside one, and
    // angle brackets in plain text.
    const QString html = AcknowledgementsView::linkedHtml(
        QStringLiteral("Qt <LGPL> see https://www.qt.io/licensing. Next: http://a.example/x?y=1&z=2"));
    // The full stop follows the closing tag, so it isn't part of the address. In the second
    // address "&" must become "&amp;" inside the attribute, or the HTML would be malformed.
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"https://www.qt.io/licensing\">https://www.qt.io/licensing</a>.")))
        << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("<a href=\"http://a.example/x?y=1&amp;z=2\">"))) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;LGPL&gt;")));
}

TEST(ScenesTest, RestartItemAsksForTheOtherModeAndRelaunches) {
    // The expectations for one starting mode: the title of the menu item, the alert it raises, the
    // button that confirms, and the arguments the relaunch must receive.
    struct Case {
        std::optional<SafeModeReason> safeMode;
        QString title;
        QString alertText;
        QString informativeText;
        QString confirm;
        QStringList arguments;
    };
    // The item always offers the other mode. A normal start offers Safe Mode and relaunches with
    // one argument; a start in Safe Mode offers the normal one and relaunches with none.
    const QList<Case> cases = {
        {std::nullopt, QStringLiteral("Restart in Safe Mode…"),
         QStringLiteral("Restart TALVORN in Safe Mode?"),
         QStringLiteral(
             "TALVORN quits normally and opens again with every module off. Your saved module choices "
             "stay as they are, and a prepared configuration import waits for a normal start."),
         QStringLiteral("Restart in Safe Mode"), QStringList{QStringLiteral("--safe-mode")}},
        {SafeModeReason{SafeModeReason::Kind::requested, 0, {}, std::nullopt},
         QStringLiteral("Restart Normally…"), QStringLiteral("Restart TALVORN Normally?"),
         QStringLiteral("TALVORN quits normally and opens again with your saved module choices."),
         QStringLiteral("Restart Normally"), QStringList{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        SceneTestModel app(c.safeMode);
        QList<QStringList> relaunches;
        SceneBridge bridge;
        Scenes scenes(*app.model, bridge);
        scenes.openWindow(QStringLiteral("main"));
        // Looking the item up by its title is a check in itself: the wrong wording for the mode
        // gives null.
        QAction* restart = commandsOf(*scenes.mainWindows()[0]).action(c.title);
        ASSERT_NE(restart, nullptr);

        {
            ModalAlerts alerts;
            restart->trigger();
            EXPECT_TRUE(alerts.seen().isEmpty()) << "no relaunch action: nothing happens";
        }
        // The same action is triggered again after this, so it must ask the model for the relaunch
        // at that moment and not remember that there was none.
        app.model->setRelaunch([&relaunches](const QStringList& arguments) { relaunches.append(arguments); });
        {
            ModalAlerts alerts({{QStringLiteral("Cancel")}});
            restart->trigger();
            ASSERT_EQ(alerts.seen().size(), 1);
            EXPECT_EQ(alerts.seen()[0].text, c.alertText);
            EXPECT_EQ(alerts.seen()[0].informativeText, c.informativeText);
            EXPECT_EQ(alerts.seen()[0].buttons, (QStringList{c.confirm, QStringLiteral("Cancel")}));
        }
        EXPECT_TRUE(relaunches.isEmpty());
        {
            ModalAlerts alerts({{c.confirm}});
            restart->trigger();
        }
        // Comparing the whole list checks the count and the arguments together. For the normal
        // restart the expected value is one entry that is itself empty, which differs from no
        // relaunch at all.
        EXPECT_EQ(relaunches, QList<QStringList>{c.arguments});
    }
}

TEST(ScenesTest, TheTourOpensByItselfOnceWithTheFirstMainWindowAndNeverInSafeMode) {
    // No saved progress, which makes this a new user.
    SceneTestModel app;
    SceneBridge bridge;
    Scenes scenes(*app.model, bridge);
    bridge.showMainWindow();
    // The tour isn't expected at once but through the event loop, so it gets up to 2 seconds to
    // appear.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return scenes.singleWindow(QStringLiteral("welcome")) != nullptr; }, 2000))
        << "a new user's first main window brings the tour";
    QWidget* tour = scenes.singleWindow(QStringLiteral("welcome"));
    EXPECT_EQ(tour->windowTitle(), QStringLiteral("Welcome to TALVORN"));
    EXPECT_NE(tour->findChild<OnboardingView*>(), nullptr);
    EXPECT_TRUE(app.model->onboarding().seen()) << "on screen, so seen";
    tour->close();
    // Lets the events left by the close run, so the tour is really gone before the next main
    // window opens.
    QTest::qWait(0);
    scenes.openWindow(QStringLiteral("main"));
    // Absence can't be waited for, so a short pause gives a second tour the chance to appear
    // before the check.
    QTest::qWait(20);
    EXPECT_EQ(scenes.singleWindow(QStringLiteral("welcome")), nullptr) << "once per process";

    // The Help item opens it whatever the progress says, and a second time brings the same one forward.
    ApplicationMenuCommands& commands = commandsOf(*scenes.mainWindows()[0]);
    // By now the tour counts as seen, so opening it from Help shows that the command doesn't
    // depend on the progress.
    commands.action(QStringLiteral("Welcome to TALVORN…"))->trigger();
    QWidget* opened = scenes.singleWindow(QStringLiteral("welcome"));
    ASSERT_NE(opened, nullptr);
    commands.action(QStringLiteral("Welcome to TALVORN…"))->trigger();
    EXPECT_EQ(scenes.singleWindow(QStringLiteral("welcome")), opened);
    commands.action(QStringLiteral("Diagnostics…"))->trigger();
    EXPECT_NE(scenes.singleWindow(QStringLiteral("diagnostics")), nullptr);

    SceneTestModel safe(SafeModeReason{SafeModeReason::Kind::requested, 0, {}, std::nullopt});
    SceneBridge safeBridge;
    Scenes safeScenes(*safe.model, safeBridge);
    safeBridge.showMainWindow();
    QTest::qWait(20);
    EXPECT_EQ(safeScenes.singleWindow(QStringLiteral("welcome")), nullptr) << "safe mode keeps it closed";
}

} // namespace
} // namespace talvorn
