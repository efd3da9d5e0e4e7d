#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/kit/KitStyle.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/panel/FloatingPanel.h"
#include "TALVORN/shell/panel/MenuBarPanelView.h"
#include "TALVORN/shell/panel/PanelFaceStage.h"
#include "TALVORN/shell/tiles/ControlTileView.h"
#include "platform/power/Power.h"
#include "platform/testing/FakeSystemReadings.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/shell/entry/scenes/SceneTestModel.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QToolButton>

using namespace talvorn;

// The panel's fit after Back goes wrong only on the X server: there the first fit after Back comes
// while the window still has the detail's minimum height, and nothing fits it again; offscreen a later
// layout pass happens to fit it anyway. So this runs as the program does, in a child process on the
// xcb platform: the kit's style, a panel window, the tile and Back pressed with the pointer and the
// transition left to run its course.

namespace {

constexpr const char* childMarker = "TALVORN_PANEL_X11_CHILD";

// Presses `button` the way a pointer does, in the middle.
void press(QAbstractButton& button) {
    QTest::mouseClick(&button, Qt::LeftButton, Qt::NoModifier, button.rect().center());
}

} // namespace

TEST(MenuBarPanelX11Test, ThePanelShrinksAfterBackOnTheXServer) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    talvorn::testing::runOnXcbInAChild(childMarker, QStringLiteral("MenuBarPanelX11Child.*"));
}

TEST(MenuBarPanelX11Child, BackFromTheKeepAwakeDetailGivesTheBoardItsHeightAgain) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of MenuBarPanelX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // As the program does before its first window.
    KitStyle::apply(*qApp);
    talvorn::testing::PowerFakes power;
    talvorn::testing::SceneTestModel app({}, {}, [&power](platform::Platform& platform) {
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
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    // Opened at the pointer in the middle of the screen, as from the menu's Quick Controls.
    const QPoint at = screen->availableGeometry().center();
    panel.position(screen, QRect(at, QSize(1, 1)));
    panel.show();
    panel.raise();
    panel.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    const auto fitsItsContent = [&] {
        return QTest::qWaitFor(
            [&] { return panel.height() == FloatingPanel::fittedPanelHeight(screen, content->sizeHint()).height(); },
            3000);
    };
    ASSERT_TRUE(fitsItsContent());
    const int boardHeight = panel.height();

    // Without tiles on the board, the keep-awake detail opens as its tile would open it.
    content->openTile(ControlTile::keepAwake);
    ASSERT_TRUE(QTest::qWaitFor([&] { return content->opened().has_value(); }, 3000));
    PanelFaceStage* stage = content->stage();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stage->isTransitioning(); }, 3000));
    ASSERT_TRUE(fitsItsContent());
    ASSERT_GT(panel.height(), boardHeight) << "the detail must be taller than the board for this test to tell";

    auto* back = content->detailHeader()->findChild<QToolButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    press(*back);
    ASSERT_FALSE(content->opened());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !stage->isTransitioning(); }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.height() == boardHeight; }, 2000))
        << panel.height() << " px high instead of the board's " << boardHeight;
    panel.close();
}
