/*
 * Exercises the tray panel from its tile table up to the complete window: a board of tiles gives
 * way to the detail of an opened tile, and going back builds a board again. Opening and closing
 * run through a stage that holds the current face and, during a transition, the one that is
 * leaving. Tests jump that transition to a chosen moment by setting its time, so they need not
 * wait for the animation. Size and position are checked with the view inside a FloatingPanel,
 * whose refit comes later through the event loop and is therefore waited for. Navigation is read
 * from the router, the close counter and the window names the bridge was asked to open.
 */
#include "TALVORN/shell/panel/MenuBarPanelView.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"

#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/V3Motion.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/panel/CaptureDetail.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/shell/panel/FloatingPanel.h"
#include "TALVORN/shell/panel/PanelDetailView.h"
#include "TALVORN/shell/panel/PanelFaceStage.h"
#include "TALVORN/shell/tiles/FocusRingOverlay.h"
#include "TALVORN/kit/KitBorderedButton.h"
#include "tests/shell/settings/SettingsTestModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVariantAnimation>

namespace talvorn::testing {
namespace {

// A panel view whose owner and scene bridge record what they were asked.
struct PanelFixture {
    // The bridge gets its open-window action before the view exists, so a request from the view is
    // recorded from the start. No settings action is set, which the settings test relies on. The
    // last callback, the one for search, does nothing here.
    PanelFixture() {
        bridge.setOpenWindowAction([this](const QString& identifier) { opened.append(identifier); });
        view = std::make_unique<MenuBarPanelView>(
            *app.model, bridge, [this] { ++closes; }, [] {});
    }

    // The model and the bridge stand before the view, which is built on references to them, so the
    // view is destroyed first.
    SettingsTestModel app;
    SceneBridge bridge;
    QStringList opened;
    int closes = 0;
    std::unique_ptr<MenuBarPanelView> view;
};

// Pins the fixed table behind the tiles. A page is a destination with an optional module: capture
// and windows name one, the others leave it empty. Microphone and sound share a destination yet
// differ in span, so neither value can be derived from the other.
TEST(MenuBarPanelViewTest, eachTileOpensItsPageAndTakesItsPlaceInTheGrid) {
    using D = TalvornDestination;
    const struct {
        ControlTile tile;
        MenuBarPanelView::TilePage page;
        MenuBarPanelView::TileSpan span;
    } cases[] = {
        {ControlTile::microphone, {D::sound, std::nullopt}, {2, 1}},
        {ControlTile::sound, {D::sound, std::nullopt}, {4, 1}},
        {ControlTile::quickToggles, {D::home, std::nullopt}, {2, 2}},
        {ControlTile::capture, {D::capture, TalvornModule::screenshots}, {2, 1}},
        {ControlTile::windows, {D::windows, TalvornModule::windows}, {2, 1}},
        {ControlTile::wallpaper, {D::wallpapers, std::nullopt}, {2, 1}},
        {ControlTile::keepAwake, {D::keepAwake, std::nullopt}, {2, 2}},
        {ControlTile::shelf, {D::shelf, std::nullopt}, {2, 1}},
        {ControlTile::cleanPaste, {D::cleanPaste, std::nullopt}, {2, 2}},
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

    // The detail takes the place of the whole board, footer included, so footer() is null until
    // the board returns. Code that keeps a footer pointer across this call would hold a widget of
    // the old face.
    f.view->openTile(ControlTile::microphone);
    ASSERT_EQ(f.view->opened(), ControlTile::microphone);
    ASSERT_NE(f.view->detailHeader(), nullptr);
    EXPECT_EQ(f.view->footer(), nullptr);
    auto* back = f.view->detailHeader()->findChild<QToolButton*>(QStringLiteral("backButton"));
    auto* open = f.view->detailHeader()->findChild<QToolButton*>(QStringLiteral("openInTalvornButton"));
    ASSERT_TRUE(back && open);
    EXPECT_EQ(back->text(), QStringLiteral("Microphone"));
    EXPECT_EQ(back->toolTip(), QStringLiteral("Back to all controls"));
    EXPECT_EQ(open->toolTip(), QStringLiteral("Open Microphone in TALVORN"));
    EXPECT_LE(f.view->detailScroll()->height(), MenuBarPanelView::detailHeightLimit);

    // The first way back is the button. The tile opened after it is closed with the keyboard
    // instead, so both ways are covered from an open detail.
    back->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(f.view->opened());
    EXPECT_NE(f.view->footer(), nullptr);

    f.view->openTile(ControlTile::keepAwake);
    // The offscreen platform takes activation away when a face that held the focus goes; a desktop
    // keeps the panel active.
    f.view->activateWindow();
    QCoreApplication::processEvents();
    // The key goes to the header, a child of the view, so the shortcut has to work for a key press
    // that starts inside the detail.
    QTest::keyClick(f.view->detailHeader(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_FALSE(f.view->opened());
    EXPECT_EQ(f.closes, 0) << "going back keeps the panel open";
}

TEST(MenuBarPanelViewTest, openInTalvornRoutesThePageThenClosesAndBringsTheMainWindow) {
    PanelFixture f;
    f.view->openTile(ControlTile::capture);
    // Takes its page from the tile that is open. For capture that is the capture destination with
    // the screenshots module, the same pair as in the tile table.
    f.view->openTilePage();
    EXPECT_EQ(f.app.model->router().destination(), TalvornDestination::capture);
    EXPECT_EQ(f.app.model->router().module(), std::optional<TalvornModule>(TalvornModule::screenshots));
    EXPECT_EQ(f.closes, 1);
    EXPECT_EQ(f.opened, QStringList{QStringLiteral("main")}) << "no main window is open, so one opens";

    // This variant is handed its page and does not use that of the open tile, which is still
    // capture. It closes the panel once more, hence the count of 2.
    f.view->openDetailPage(TalvornDestination::keepAwake, std::nullopt);
    EXPECT_EQ(f.app.model->router().destination(), TalvornDestination::keepAwake);
    EXPECT_EQ(f.closes, 2);
}

// With a main window of its own page in front, the page changes there, where the user will look, and
// not in the ordinary window.
TEST(MenuBarPanelViewTest, thePageChangesInTheMainWindowThatComesForward) {
    PanelFixture f;
    QMainWindow front;
    front.setObjectName(QStringLiteral("main-7"));
    auto* view = new MainWindowView(*f.app.model, TalvornDestination::battery);
    front.setCentralWidget(view);
    front.show();
    // Two preconditions: the bridge must pick this window as the one in front, and its view must
    // have a router of its own. With a shared router the checks below could not tell which window
    // changed.
    ASSERT_EQ(SceneBridge::firstVisibleMainWindow(), &front);
    ASSERT_NE(&view->router(), &f.app.model->router());
    // Puts the ordinary window on a page other than home, so that a change made there by mistake
    // would show.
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
    // The panel keeps 24 pixels of the available height free. On a screen with 800 available the
    // limit is 776, and the added child asks for 1552, so the board cannot fit without scrolling.
    const int limit = screen->availableGeometry().height() - 24;
    PanelFixture f;
    auto* tall = new QWidget;
    tall->setMinimumHeight(limit * 2);
    f.view->boardBody()->layout()->addWidget(tall);
    f.view->boardScroll()->setVisible(true);
    f.view->updateGeometry();
    // The view itself caps what it asks for. The panel's own limit is checked separately below,
    // once the view sits inside it.
    EXPECT_EQ(f.view->sizeHint().height(), limit);

    // The fixture lets go of the view before the panel takes it as content, since its unique_ptr
    // would otherwise still delete it at the end of the test.
    auto* content = f.view.release();
    FloatingPanel panel(content, 22, {.reduceTransparency = true, .compositorRunning = false});
    // An anchor one pixel high at the top of the screen makes the panel open downwards with nearly
    // the full height to itself.
    panel.position(screen,
                   QRect(screen->availableGeometry().center().x(), screen->availableGeometry().top(), 20, 1));
    panel.show();
    QTest::qWait(20);
    EXPECT_LE(panel.height(), limit);
    QWidget* footer = content->footer();
    // The footer's own coordinates are relative to its parent, so they are mapped to the panel
    // before the two rectangles are compared.
    const QRect footerInPanel(footer->mapTo(&panel, QPoint(0, 0)), footer->size());
    EXPECT_TRUE(panel.rect().contains(footerInPanel))
        << "footer at " << footerInPanel.y() << " in a panel " << panel.height() << " high";
    // A maximum above zero means the board is taller than its viewport, so the excess went into
    // scrolling and was not squeezed away.
    EXPECT_GT(content->boardScroll()->verticalScrollBar()->maximum(), 0);
    panel.close();
}

// After Back the panel is as high as the board again: no blank band above the footer. The keep-awake
// detail of a model with power is taller than the board, so the panel has to shrink.
TEST(MenuBarPanelViewTest, thePanelFitsTheBoardAgainAfterBack) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    testing::PowerFakes power;
    // The readings are put in before the move, because power.power is given away by it and must
    // not be used afterwards.
    testing::SceneTestModel app({}, {}, [&power](platform::Platform& platform) {
        power.power.readings = std::make_shared<platform::FakeSystemReadings>();
        platform.power = std::make_unique<platform::Power>(std::move(power.power));
    });
    app.model->switchOnModules();
    ASSERT_TRUE(app.model->keepAwakeController());
    // A short board (no tiles, the Now section alone), so that the keep-awake detail is the taller face.
    ASSERT_TRUE(app.model->interfaceSettings().setPanelTiles({}).value_or(false));
    SceneBridge bridge;
    auto* content = new MenuBarPanelView(*app.model, bridge, [] {}, [] {});
    FloatingPanel panel(content, 22, {.reduceTransparency = true, .compositorRunning = false});
    panel.position(screen, QRect(screen->availableGeometry().center().x(), screen->availableGeometry().top(), 20, 1));
    panel.show();
    // The fit comes a turn of the loop after a change, later still on a loaded machine: wait for the
    // panel to be as high as its content asks rather than for a fixed time.
    const auto fitted = [&] {
        return QTest::qWaitFor(
            [&] { return panel.height() == FloatingPanel::fittedPanelHeight(screen, content->sizeHint()).height(); },
            3000);
    };
    ASSERT_TRUE(fitted()) << panel.height() << " instead of " << FloatingPanel::fittedPanelHeight(screen, content->sizeHint()).height();
    const int boardHeight = panel.height();
    PanelFaceStage* stage = content->stage();

    // Setting the time to the full duration ends the animation at once, along with the work the
    // stage does at its end.
    const auto finishTransition = [&] { stage->transition().setCurrentTime(stage->transition().duration()); };
    content->openTile(ControlTile::keepAwake);
    finishTransition();
    ASSERT_TRUE(fitted());
    const int detailHeight = panel.height();
    // Without this difference the last check would pass even if the panel never shrank.
    ASSERT_GT(detailHeight, boardHeight) << "the detail must be taller than the board for this test to tell";
    // The transition is deliberately not jumped to its end here, unlike on the way in.
    content->closeTile();
    // The transition runs its course, as on screen: the fit asked for when the board arrives comes
    // while the detail is still leaving.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stage->isTransitioning(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.height() == boardHeight; }, 3000))
        << panel.height() << " instead of the board's " << boardHeight;
    QWidget* footer = content->footer();
    // Measures the space below the footer: the point at its lower edge is mapped to the panel and
    // subtracted from the panel's height. In a panel 400 high with the footer ending at 388 the
    // gap is 12. The two extra pixels allow for small differences in layout.
    EXPECT_LE(panel.height() - footer->mapTo(&panel, QPoint(0, footer->height())).y(), MenuBarPanelView::padding + 2)
        << "no blank band between the board and the footer";
    talvorn::testing::writeShot(panel, QStringLiteral("panel-after-back"));
    panel.close();
}

// A panel opened at the cursor near the bottom of the screen moves up so its footer stays on screen.
TEST(MenuBarPanelViewTest, aPanelOpenedNearTheBottomStaysWithinTheScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect area = screen->availableGeometry();
    PanelFixture f;
    auto* content = f.view.release();
    FloatingPanel panel(content, 22, {.reduceTransparency = true, .compositorRunning = false});
    // Just above the middle, so the panel opens downwards and would run off the bottom.
    panel.position(screen, QRect(area.center().x(), area.center().y() - 2, 1, 1));
    panel.show();
    QTest::qWait(20);
    // The tile opens after the panel was placed, so the later resize has to respect the screen
    // too, not just the first placement.
    content->openTile(ControlTile::keepAwake);
    content->stage()->transition().setCurrentTime(content->stage()->transition().duration());
    QTest::qWait(20);
    // QRect::bottom() is top plus height minus one. Both sides follow that convention, so a panel
    // that ends exactly on the last row passes.
    EXPECT_LE(panel.geometry().bottom(), area.bottom());
    EXPECT_GE(panel.geometry().top(), area.top());
    panel.close();
}

// Tab through the panel shows where the keyboard is before Space acts.
TEST(MenuBarPanelViewTest, keyboardFocusInThePanelIsRinged) {
    PanelFixture f;
    f.view->resize(MenuBarPanelView::panelWidth, 500);
    f.view->show();
    f.view->activateWindow();
    // Qt reports a focus widget for the application only while one of its windows is active, so
    // the key presses below would have no target without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.view.get()));
    f.view->setFocus();
    QWidget* focused = nullptr;
    // Tabs until a button other than a KitBorderedButton has the focus. The limit of 20 presses
    // turns a focus chain without such a button into a failure instead of an endless loop.
    for (int press = 0; press < 20 && !focused; ++press) {
        // Sent to whichever widget has the focus now, as a real key press would be, so that each
        // press continues from the last stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now && now->inherits("QAbstractButton") && !dynamic_cast<KitBorderedButton*>(now))
            focused = now;
    }
    ASSERT_NE(focused, nullptr) << "Tab reaches a tile's control";
    ASSERT_TRUE(f.view->isAncestorOf(focused));
    EXPECT_EQ(f.view->focusRing()->target(), focused);
    EXPECT_TRUE(f.view->focusRing()->isVisible());
    // The ring's rectangle is in the view's coordinates, so the middle of the focused button is
    // mapped there first.
    EXPECT_TRUE(f.view->focusRing()->ringRect().contains(focused->mapTo(f.view.get(), focused->rect().center())));
    talvorn::testing::writeShot(*f.view, QStringLiteral("panel-focused-control"));
}

// The Tray page's switches for the search row and Running now decide what the real panel holds.
TEST(MenuBarPanelViewTest, theSearchRowAndRunningNowFollowTheTrayPagesSwitches) {
    SettingsTestModel app;
    SceneBridge bridge;
    int searches = 0;
    MenuBarPanelView view(*app.model, bridge, [] {}, [&searches] { ++searches; });
    auto* search = view.findChild<QToolButton*>(QStringLiteral("panelSearch"));
    ASSERT_NE(search, nullptr) << "on by default, as the page's preview shows";
    EXPECT_EQ(search->text(), QStringLiteral("Search tools and actions"));
    {
        // The glyph stands clear of the field's left border: no column but the frame's own is inked in
        // the first few pixels.
        search->resize(240, search->sizeHint().height());
        const QImage face = search->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const int middle = face.height() / 2;
        // A column is inked when one of its pixels is more than 40 grey levels darker than the
        // background, sampled near the right end at mid-height. With a background of 250, values
        // below 210 count. Two rows at the top and bottom are left out to keep the frame from
        // counting.
        const auto inked = [&](int x) {
            for (int y = 2; y < face.height() - 2; ++y)
                if (qGray(face.pixel(x, y)) < qGray(face.pixel(face.width() - 4, middle)) - 40)
                    return true;
            return false;
        };
        // Stays at -1 when no ink is found, which fails the check below as well, so a field
        // without a glyph does not pass.
        int firstInk = -1;
        // Starts at column 3 to step over the frame's left edge, then stops at the first inked
        // column.
        for (int x = 3; x < face.width() && firstInk < 0; ++x)
            if (inked(x))
                firstInk = x;
        EXPECT_GE(firstInk, 7) << "the search glyph touches the field's border";
    }
    search->click();
    EXPECT_EQ(searches, 1);
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("panelNow")), nullptr);

    InterfaceSettings& settings = app.model->interfaceSettings();
    ASSERT_TRUE(settings.setPanelOption(InterfaceSettings::PanelOption::search, false));
    // The view follows the setting through the event loop, so the row is looked up by name on each
    // poll. The earlier search pointer must not be used from here on, as its widget may be gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.findChild<QToolButton*>(QStringLiteral("panelSearch")); }, 5000))
        << "the search row stayed after its switch went off";
    // The two switches are independent: taking the search row away leaves Running now in place.
    EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("panelNow")), nullptr);
    ASSERT_TRUE(settings.setPanelOption(InterfaceSettings::PanelOption::now, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.findChild<QWidget*>(QStringLiteral("panelNow")); }, 5000))
        << "Running now stayed after its switch went off";
    // Bringing the row back checks the other direction, that the view can build a row and not just
    // remove one.
    ASSERT_TRUE(settings.setPanelOption(InterfaceSettings::PanelOption::search, true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.findChild<QToolButton*>(QStringLiteral("panelSearch")) != nullptr; }, 5000));
}

TEST(MenuBarPanelViewTest, settingsClosesThePanelEvenWithoutASettingsWindow) {
    PanelFixture f;
    // The bridge has no settings action yet. Closing must not depend on one, otherwise the panel
    // would stay open with nothing happening.
    f.view->openSettings();
    EXPECT_EQ(f.closes, 1);
    int settings = 0;
    f.bridge.setOpenSettingsAction([&settings] { ++settings; });
    f.view->openSettings();
    EXPECT_EQ(f.closes, 2);
    EXPECT_EQ(settings, 1);
}

// Produces pictures of the board, the slide and the detail for a person to look at. It makes no
// checks of its own, so it shows a change in looks without failing on it.
TEST(MenuBarPanelViewTest, boardAndDetailInLightAndDark) {
    PanelFixture f;
    auto* content = f.view.release();
    FloatingPanel panel(content, 22, {.reduceTransparency = true, .compositorRunning = false});
    panel.show();
    QTest::qWait(20);
    shootLightAndDark(panel, QStringLiteral("panel-board"));
    content->openTile(ControlTile::windows);
    QVariantAnimation& transition = content->stage()->transition();
    // A quarter of the way in, both faces are still partly on show, which is the moment this
    // picture is meant to catch.
    transition.setCurrentTime(transition.duration() / 4);
    writeShot(panel, QStringLiteral("panel-board-to-detail"));
    transition.setCurrentTime(transition.duration());
    QTest::qWait(20);
    shootLightAndDark(panel, QStringLiteral("panel-detail-windows"));
    panel.close();
}

// The Capture tile opens its own detail: Area and Text start their captures, then bring up the page
// that shows the outcome; Record only leads to recording. A button whose controller cannot start is off.
TEST(MenuBarPanelViewTest, theCaptureDetailStartsEachCaptureAndOpensItsPage) {
    using D = TalvornDestination;
    using M = TalvornModule;
    PanelFixture f;
    AppModel& model = *f.app.model;
    ASSERT_TRUE(model.screenshots() && model.ocr());
    // Both modules are set before the tile opens, so the first look at the buttons tests the state
    // the detail starts with. The switch further down then tests that an open detail follows a
    // change.
    model.setModuleEnabled(M::screenshots, false);
    model.setModuleEnabled(M::ocr, true);
    f.view->show();
    f.view->openTile(ControlTile::capture);
    ASSERT_NE(f.view->detailView(), nullptr);
    // The cast gives null for a detail of another type, so this also checks which detail the tile
    // opened.
    auto* detail = qobject_cast<CaptureDetail*>(f.view->detailView()->detail());
    ASSERT_NE(detail, nullptr) << "the Capture tile opened no capture detail";
    EXPECT_EQ(detail->areaButton()->text(), QStringLiteral("Area"));
    EXPECT_EQ(detail->textButton()->text(), QStringLiteral("Text"));
    EXPECT_EQ(detail->recordButton()->text(), QStringLiteral("Record"));
    EXPECT_FALSE(detail->areaButton()->isEnabled()) << "Screenshots is off";
    EXPECT_TRUE(detail->textButton()->isEnabled());
    EXPECT_TRUE(detail->recordButton()->isEnabled());

    model.setModuleEnabled(M::screenshots, true);
    EXPECT_TRUE(detail->areaButton()->isEnabled()) << "the detail did not follow the module";
    QVariantAnimation& transition = f.view->stage()->transition();
    // Ends the slide first, so that the picture holds the detail alone and not a board that is
    // still leaving.
    transition.setCurrentTime(transition.duration());
    QApplication::processEvents();
    writeShot(*f.view, QStringLiteral("capture-detail"));

    detail->recordButton()->click();
    EXPECT_EQ(model.router().destination(), D::capture);
    EXPECT_EQ(model.router().module(), std::optional<M>(M::screenRecording));
    EXPECT_EQ(f.closes, 1);

    // Whether a capture can start depends on the session the tests run in, so both outcomes are
    // accepted: a busy controller, or a message saying why not. Doing neither is the failure.
    detail->areaButton()->click();
    // Started, or refused with the session's reason, which the detail then shows.
    const bool capturing = model.screenshots()->isBusy();
    EXPECT_TRUE(capturing || model.screenshots()->message().has_value()) << "Area asked the session for nothing";
    // isVisibleTo asks whether the text would show if the detail did, so the answer does not
    // depend on the panel itself being on screen.
    EXPECT_EQ(detail->statusText()->isVisibleTo(detail), model.screenshots()->message().has_value());
    EXPECT_EQ(model.router().destination(), D::screenshots);
    if (capturing) {
        EXPECT_FALSE(detail->areaButton()->isEnabled()) << "a running capture leaves Area on";
    }
    // The area capture has to be over before Text is tried. Cancelling need not take effect at
    // once, so the controller is polled until it is idle.
    model.screenshots()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !model.screenshots()->isBusy(); })) << "the area capture never ended";

    detail->textButton()->click();
    const bool reading = model.ocr()->isBusy();
    EXPECT_TRUE(reading || model.ocr()->message().has_value()) << "Text started no reading";
    if (reading) {
        EXPECT_FALSE(detail->textButton()->isEnabled()) << "a running reading leaves Text on";
    }
    EXPECT_EQ(model.router().destination(), D::capture);
    EXPECT_EQ(model.router().module(), std::optional<M>(M::ocr));
    model.ocr()->cancel();
    ASSERT_TRUE(waitUntil([&] { return !model.ocr()->isBusy(); })) << "the area reading never ended";
    // The button has to come back on by itself when the reading ends, since nothing reopens the
    // detail in between.
    EXPECT_TRUE(detail->textButton()->isEnabled());
}

TEST(MenuBarPanelViewTest, boardAndDetailSlidePastEachOtherFromTheirEdgesAndFade) {
    PanelFixture f;
    f.view->resize(MenuBarPanelView::panelWidth, 500);
    f.view->show();
    PanelFaceStage* stage = f.view->stage();
    // face() names the incoming face as soon as a tile opens, so the board has to be remembered
    // before openTile and the detail read after it.
    QWidget* board = stage->face();
    ASSERT_NE(board, nullptr);
    EXPECT_FALSE(stage->isTransitioning()) << "a new panel shows its board at once";

    f.view->openTile(ControlTile::battery);
    QWidget* detail = stage->face();
    ASSERT_TRUE(stage->isTransitioning());
    EXPECT_EQ(stage->leavingFace(), board);
    EXPECT_EQ(stage->transition().duration(), V3Motion::spring().durationMs);
    // One fifth of the way in, both faces are between their end positions, so strict comparisons
    // hold for position and opacity alike.
    stage->transition().setCurrentTime(stage->transition().duration() / 5);
    EXPECT_GT(detail->x(), 0) << "the detail comes in from the trailing edge";
    EXPECT_LT(detail->x(), stage->width());
    EXPECT_LT(board->x(), 0) << "the board leaves towards the leading edge";
    EXPECT_GT(PanelFaceStage::opacityOf(detail), 0.0);
    EXPECT_LT(PanelFaceStage::opacityOf(detail), 1.0);
    EXPECT_LT(PanelFaceStage::opacityOf(board), 1.0);
    EXPECT_TRUE(board->testAttribute(Qt::WA_TransparentForMouseEvents)) << "only the new face takes clicks";

    // Reaching the end clears the leaving face within this call, so the state can be checked
    // without running the event loop.
    stage->transition().setCurrentTime(stage->transition().duration());
    EXPECT_FALSE(stage->isTransitioning());
    EXPECT_EQ(stage->leavingFace(), nullptr);
    EXPECT_EQ(detail->geometry(), stage->rect());
    EXPECT_EQ(PanelFaceStage::opacityOf(detail), 1.0);
    QPointer<QWidget> gone = board;
    // Qt holds back a deferred delete until the event loop gets to it, so it is delivered by hand
    // here. The QPointer then turns null, which proves that the old board was freed and not just
    // hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    // Back: the board comes from the leading edge and the detail leaves towards the trailing one.
    f.view->closeTile();
    // The first board no longer exists, so going back has made a new one.
    QWidget* newBoard = stage->face();
    stage->transition().setCurrentTime(stage->transition().duration() / 5);
    EXPECT_LT(newBoard->x(), 0);
    EXPECT_GT(detail->x(), 0);

    // Opening again before the slide ends finishes it first: one face leaves, never two.
    f.view->openTile(ControlTile::system);
    // The board that was still sliding in is now the one that leaves, and the earlier detail has
    // been put away.
    EXPECT_EQ(stage->leavingFace(), newBoard);
    EXPECT_FALSE(detail->isVisible());
}

TEST(MenuBarPanelViewTest, withReduceMotionTheFacesOnlyCrossFade) {
    PanelFixture f;
    platform::AppearanceState still;
    still.reduceMotion = true;
    // Set before a tile opens, because the choice between sliding and fading has to be in place
    // when the transition starts.
    KitEnvironment::setAppearance(f.view.get(), still);
    f.view->resize(MenuBarPanelView::panelWidth, 500);
    f.view->show();
    PanelFaceStage* stage = f.view->stage();
    // Both directions run on the same view, so the detail opened in the first pass is the face
    // that leaves in the second.
    for (const bool opening : {true, false}) {
        SCOPED_TRACE(opening ? "opening a tile" : "going back");
        QWidget* old = stage->face();
        if (opening)
            f.view->openTile(ControlTile::battery);
        else
            f.view->closeTile();
        ASSERT_TRUE(stage->isTransitioning());
        EXPECT_EQ(stage->transition().duration(), V3Motion::quick().durationMs);
        // If the two durations were equal, the check above could not tell the quick fade from the
        // slide.
        EXPECT_NE(V3Motion::quick().durationMs, V3Motion::spring().durationMs);
        stage->transition().setCurrentTime(stage->transition().duration() / 2);
        // Halfway through, a slide would have both faces off their resting place. Here both stay
        // at 0 and the opacity alone changes.
        EXPECT_EQ(stage->face()->x(), 0);
        EXPECT_EQ(old->x(), 0);
        EXPECT_GT(PanelFaceStage::opacityOf(stage->face()), 0.0);
        EXPECT_LT(PanelFaceStage::opacityOf(stage->face()), 1.0);
        EXPECT_LT(PanelFaceStage::opacityOf(old), 1.0);
        // Finishes this pass, so that the next one starts with no face still leaving.
        stage->transition().setCurrentTime(stage->transition().duration());
        EXPECT_EQ(stage->leavingFace(), nullptr);
    }
}

// A hidden panel has nobody to animate for, so the new face is in place when openTile returns.
// Tests that open a tile without showing the view get the finished state for the same reason.
TEST(MenuBarPanelViewTest, aPanelThatIsNotShownSwitchesFacesAtOnce) {
    PanelFixture f;
    f.view->openTile(ControlTile::battery);
    EXPECT_FALSE(f.view->stage()->isTransitioning());
    EXPECT_EQ(f.view->stage()->leavingFace(), nullptr);
}

} // namespace
} // namespace talvorn::testing
