/*
 * Drives the panel view through its tiles, detail pages and links to the main window, and checks
 * what it asks of its surroundings. The fixture counts requests to close and notes the windows the
 * scene bridge is told to open, while page changes are read from a navigation router. Two tests
 * put the view inside a FloatingPanel, one to measure a board taller than the screen and one to
 * take pictures in light and dark.
 */
#include "TALVORN/app/panel/MenuBarPanelView.h"

#include "TALVORN/app/entry/scenes/SceneBridge.h"
#include "TALVORN/app/mainwindow/MainWindowView.h"
#include "TALVORN/app/mainwindow/NavigationRouter.h"
#include "TALVORN/app/panel/FloatingPanel.h"
#include "TALVORN/app/panel/PanelDetailView.h"
#include "tests/app/settings/SettingsTestModel.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace talvorn::testing {
namespace {

// A panel view whose owner and scene bridge record what they were asked.
struct PanelFixture {
    // The close callback only counts, so the view stays alive after asking to be closed and a test
    // can go on using it.
    PanelFixture() {
        bridge.setOpenWindowAction([this](const QString& identifier) { opened.append(identifier); });
        view = std::make_unique<MenuBarPanelView>(
            *app.model, bridge, [this] { ++closes; }, [] {});
    }

    // The order matters: the view is given the model and the bridge, so it is declared after both
    // and destroyed before them.
    SettingsTestModel app;
    SceneBridge bridge;
    QStringList opened;
    int closes = 0;
    std::unique_ptr<MenuBarPanelView> view;
};

// Pins down two static tables, the page each tile leads to and the space it takes. Only capture
// and windows also name a module; the other listed tiles lead to a destination alone.
TEST(MenuBarPanelViewTest, eachTileOpensItsPageAndTakesItsPlaceInTheGrid) {
    using D = TalvornDestination;
    const struct {
        ControlTile tile;
        MenuBarPanelView::TilePage page;
        MenuBarPanelView::TileSpan span;
    } cases[] = {
        {ControlTile::microphone, {D::sound, std::nullopt}, {1, 1}},
        {ControlTile::quickToggles, {D::home, std::nullopt}, {2, 2}},
        {ControlTile::capture, {D::capture, TalvornModule::screenshots}, {2, 1}},
        {ControlTile::windows, {D::windows, TalvornModule::windows}, {2, 1}},
        {ControlTile::wallpaper, {D::wallpapers, std::nullopt}, {2, 1}},
        {ControlTile::keepAwake, {D::keepAwake, std::nullopt}, {2, 2}},
        {ControlTile::shelf, {D::shelf, std::nullopt}, {1, 1}},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(MenuBarPanelView::tilePage(testCase.tile), testCase.page)
            << controlTileName(testCase.tile).toStdString();
        EXPECT_EQ(MenuBarPanelView::tileSpan(testCase.tile), testCase.span)
            << controlTileName(testCase.tile).toStdString();
    }
}

TEST(MenuBarPanelViewTest, anOpenedTileShowsItsHeaderAndGoesBackWithTheButtonOrCtrlLeft) {
    PanelFixture f;
    f.view->show();
    EXPECT_FALSE(f.view->opened());
    ASSERT_NE(f.view->footer(), nullptr);

    f.view->openTile(ControlTile::microphone);
    ASSERT_EQ(f.view->opened(), ControlTile::microphone);
    ASSERT_NE(f.view->detailHeader(), nullptr);
    // An opened tile replaces the board's face, so the footer is gone until the user goes back.
    EXPECT_EQ(f.view->footer(), nullptr);
    auto* back = f.view->detailHeader()->findChild<QToolButton*>(QStringLiteral("backButton"));
    auto* open = f.view->detailHeader()->findChild<QToolButton*>(QStringLiteral("openInTalvornButton"));
    ASSERT_TRUE(back && open);
    EXPECT_EQ(back->text(), QStringLiteral("Microphone"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back to all controls"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Open Microphone in TALVORN"));
    EXPECT_LE(f.view->detailScroll()->height(), MenuBarPanelView::detailHeightLimit);

    back->click();
    // Lets work left over from the click finish before the board's footer is looked up again.
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.view->opened());
    EXPECT_NE(f.view->footer(), nullptr);

    f.view->openTile(ControlTile::keepAwake);
    // The offscreen platform takes activation away when a face that held the focus goes; a desktop
    // keeps the panel active.
    f.view->activateWindow();
    QCoreApplication::processEvents();
    // Sent to the header inside the detail, not to the view, so the shortcut has to work from a
    // child as well.
    QTest::keyClick(f.view->detailHeader(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_FALSE(f.view->opened());
    EXPECT_EQ(f.closes, 0) << "going back keeps the panel open";
}

// Both ways of opening a page must set the route and close the panel. The close count runs on
// through the test, so the second call brings it to 2.
TEST(MenuBarPanelViewTest, openInTalvornRoutesThePageThenClosesAndBringsTheMainWindow) {
    PanelFixture f;
    f.view->openTile(ControlTile::capture);
    f.view->openTilePage();
    EXPECT_EQ(f.app.model->router().destination(), TalvornDestination::capture);
    EXPECT_EQ(f.app.model->router().module(), std::optional<TalvornModule>(TalvornModule::screenshots));
    EXPECT_EQ(f.closes, 1);
    EXPECT_EQ(f.opened, QStringList{QStringLiteral("main")}) << "no main window is open, so one opens";

    f.view->openDetailPage(TalvornDestination::keepAwake, std::nullopt);
    EXPECT_EQ(f.app.model->router().destination(), TalvornDestination::keepAwake);
    EXPECT_EQ(f.closes, 2);
}

// With a main window of its own page in front, the page changes there, where the user will look, and
// not in the ordinary window.
TEST(MenuBarPanelViewTest, thePageChangesInTheMainWindowThatComesForward) {
    // Here the visible window's view has a router of its own, separate from the model's, which is
    // what makes it possible to see which of the two changes.
    PanelFixture f;
    QMainWindow front;
    front.setObjectName(QStringLiteral("main-7"));
    auto* view = new MainWindowView(*f.app.model, TalvornDestination::battery);
    front.setCentralWidget(view);
    front.show();
    // Confirms that the bridge picks this window. Otherwise the page change below would be checked
    // in the wrong place.
    ASSERT_EQ(SceneBridge::firstVisibleMainWindow(), &front);
    ASSERT_NE(&view->router(), &f.app.model->router());
    // Puts the model's router on a page other than home, so an unwanted change to it would show.
    f.app.model->router().showDestination(TalvornDestination::system);

    f.view->openHome();
    EXPECT_EQ(view->router().destination(), TalvornDestination::home);
    EXPECT_EQ(f.app.model->router().destination(), TalvornDestination::system);
    EXPECT_TRUE(f.opened.isEmpty()) << "the window in front is brought forward, none opens";
}

// A board taller than the screen scrolls above the footer instead of pushing Settings and Quit off it.
TEST(MenuBarPanelViewTest, aBoardTallerThanTheScreenScrollsAndKeepsTheFooterInView) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // The tallest the view may ask to be: the screen's usable height less 24, so 576 on a screen
    // with 600 available.
    const int limit = screen->availableGeometry().height() - 24;
    PanelFixture f;
    auto* tall = new QWidget;
    // Twice the limit, so the board can't fit whatever the screen size and must scroll.
    tall->setMinimumHeight(limit * 2);
    f.view->boardBody()->layout()->addWidget(tall);
    f.view->boardScroll()->setVisible(true);
    f.view->updateGeometry();
    EXPECT_EQ(f.view->sizeHint().height(), limit);

    // The panel takes the view in as a child widget and deletes it, so the fixture has to give up
    // ownership first. The panel is declared after the fixture and goes first, while the model and
    // bridge still exist.
    auto* content = f.view.release();
    FloatingPanel panel(content, 22, {.reduceTransparency = true, .compositorRunning = false});
    // The anchor is 20 wide and 1 high at the top centre of the usable area, which leaves the
    // panel the full height to open into.
    panel.position(screen,
                   QRect(screen->availableGeometry().center().x(), screen->availableGeometry().top(), 20, 1));
    panel.show();
    QTest::qWait(20);
    EXPECT_LE(panel.height(), limit);
    QWidget* footer = content->footer();
    // Translated into the panel's coordinates, because the footer's own position is relative to
    // its parent.
    const QRect footerInPanel(footer->mapTo(&panel, QPoint(0, 0)), footer->size());
    EXPECT_TRUE(panel.rect().contains(footerInPanel))
        << "footer at " << footerInPanel.y() << " in a panel " << panel.height() << " high";
    // A maximum above 0 means some of the board is out of sight and can be scrolled to, rather
    // than squeezed to fit.
    EXPECT_GT(content->boardScroll()->verticalScrollBar()->maximum(), 0);
    panel.close();
}

TEST(MenuBarPanelViewTest, settingsClosesThePanelEvenWithoutASettingsWindow) {
    PanelFixture f;
    // No settings action is installed yet, and the panel must still ask to close. The second call,
    // with an action in place, both closes and opens the settings once.
    f.view->openSettings();
    EXPECT_EQ(f.closes, 1);
    int settings = 0;
    f.bridge.setOpenSettingsAction([&settings] { ++settings; });
    f.view->openSettings();
    EXPECT_EQ(f.closes, 2);
    EXPECT_EQ(settings, 1);
}

TEST(MenuBarPanelViewTest, boardAndDetailInLightAndDark) {
    PanelFixture f;
    auto* content = f.view.release();
    // Fixed options keep the look independent of the compositor on the machine that runs the test.
    FloatingPanel panel(content, 22, {.reduceTransparency = true, .compositorRunning = false});
    panel.show();
    QTest::qWait(20);
    // The pictures are the result here; the test makes no assertions of its own about the panel.
    // The waits let the panel lay itself out before each picture.
    shootLightAndDark(panel, QStringLiteral("panel-board"));
    content->openTile(ControlTile::windows);
    QTest::qWait(20);
    shootLightAndDark(panel, QStringLiteral("panel-detail-windows"));
    panel.close();
}

} // namespace
} // namespace talvorn::testing
