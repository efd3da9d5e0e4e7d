#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterPanel.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QWindow>
#include <gtest/gtest.h>

using namespace talvorn;

// The strip as a user meets it on the X server with a window manager: placed under the top of the
// work area, taking the keys after one click, and moved along by the wheel. The program runs
// offscreen, so the strip runs in a child process on the xcb platform.

namespace {

constexpr const char* childMarker = "TALVORN_STRIP_X11_CHILD";

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitCode() == 0;
}

} // namespace

TEST(TeleprompterStripX11Test, TheStripIsPlacedTakesTheKeysAfterAClickAndFollowsTheWheel) {
    TALVORN_REQUIRE_X_SERVER();
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        TALVORN_SKIP_UNLESS_REQUIRED("xdotool is not installed; it plays the user's clicks and keys.");
    talvorn::testing::runOnXcbInAChild(childMarker, QStringLiteral("TeleprompterStripX11Child.*"));
}

TEST(TeleprompterStripX11Child, PlacementKeysAndWheel) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of TeleprompterStripX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    platform::FakeDefaults defaults;
    platform::FakeContinuousClock clock;
    TeleprompterPanel* host = nullptr;
    TeleprompterController controller(TeleprompterController::Dependencies{
        defaults, clock, {}, [&host](TeleprompterController& c) {
            auto panel = std::make_unique<TeleprompterPanel>(c, nullptr);
            host = panel.get();
            return panel;
        }});
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("word%1 ").arg(i);
    const QUuid id = *controller.addScript(text);
    controller.setFlag(TeleprompterController::Flag::countsDown, false);
    controller.start(id);
    ASSERT_TRUE(host && host->window());
    StripPanel& strip = *host->window();
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return strip.isVisible(); }, 5000));
    // Qt calls the strip visible, and placed, at once; the window manager maps it later where its own
    // rule puts a new window, and only then takes the strip's move home. On a busy machine that can
    // take a while, so the place is read once the strip is on the screen.
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return strip.windowHandle() && strip.windowHandle()->isExposed(); }, 10000))
        << "the window manager never put the strip on the screen";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return strip.geometry() == StripPanel::homeFrame(area); }, 10000))
        << "placed at " << strip.geometry().x() << "," << strip.geometry().y();
    EXPECT_FALSE(strip.isActiveWindow()) << "the strip came up without taking the keyboard";

    const QPoint middle = strip.geometry().center();
    // The click waits until the strip has seen the pointer come in, so it cannot land beside it.
    ASSERT_TRUE(xdotool({QStringLiteral("mousemove"), QString::number(middle.x()), QString::number(middle.y() + 40)}));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return strip.underMouse(); }, 10000)) << "the pointer never reached the strip";
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(talvorn::testing::waitUntil([&] { return strip.isActiveWindow(); }, 5000)) << "a click did not give it the keys";
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("space")}));
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return controller.phase().kind == TeleprompterController::PhaseKind::paused; }, 5000));
    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Up")}));
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return controller.preferences().wordsPerMinute == 150; }, 5000));

    // Two notches down move the script on; one up moves it back.
    const double before = controller.motion().progress;
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("5")}));
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return controller.motion().progress > before; }, 5000)) << "the wheel did not move it";
    const double moved = controller.motion().progress;
    ASSERT_TRUE(xdotool({QStringLiteral("click"), QStringLiteral("4")}));
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return controller.motion().progress < moved; }, 5000));

    ASSERT_TRUE(xdotool({QStringLiteral("key"), QStringLiteral("Escape")}));
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return !strip.isVisible(); }, 5000));
    EXPECT_EQ(controller.phase().kind, TeleprompterController::PhaseKind::idle);
}
