/*
 * Picks a colour from a real X screen through the sampler's overlay. The outer test starts the
 * child test in a process of its own on the xcb platform, and an environment variable tells the
 * two runs apart. The child shows a window of known colour, clicks on it through the overlay, and
 * then cancels a second pick with Escape.
 */
#include "platform/capture/ColorSamplerDesktop.h"
#include "platform/capture/ScreenCaptureXcb.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

constexpr const char* childMarker = "TALVORN_COLOR_SAMPLER_X11_CHILD";

TEST(ColorSamplerX11Test, TheOverlayPicksAKnownPixelAndEscapeCancels) {
    TALVORN_REQUIRE_X_SERVER();
    // Without this skip the child process could start a child of its own, and so on.
    if (qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "this is the child's run";
    testing::runOnXcbInAChild(childMarker, QStringLiteral("ColorSamplerX11Child.*"));
}

// The sampler does not hand out its overlay, so it is found as the visible top-level window that
// isn't the test's own patch.
QWidget* overlayWindow(const QWidget& besides) {
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &besides && window->isVisible())
            return window;
    return nullptr;
}

TEST(ColorSamplerX11Child, AClickOnTheFrozenScreenAnswersThePixelsColour) {
    if (!qEnvironmentVariableIsSet(childMarker))
        GTEST_SKIP() << "runs in the child process of ColorSamplerX11Test, on the xcb platform";
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));

    // Bypassing the window manager keeps the patch where setGeometry puts it, so the click below
    // hits it.
    QWidget patch(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
    QPalette palette = patch.palette();
    palette.setColor(QPalette::Window, QColor(0xFF, 0x80, 0x00));
    patch.setPalette(palette);
    patch.setAutoFillBackground(true);
    patch.setGeometry(100, 100, 120, 80);
    patch.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&patch, 5000)) << "the coloured window was never shown";
    QTest::qWait(300); // the server draws the window's first frame

    ScreenCaptureXcb capture;
    const auto pick = [&](auto act) {
        auto answer = std::make_shared<std::optional<std::optional<SampledColor>>>();
        ColorSamplerDesktop::sampleWithOverlay(capture, [answer](std::optional<SampledColor> colour) { *answer = colour; });
        QWidget* overlay = nullptr;
        EXPECT_TRUE(testing::waitUntil([&] { return (overlay = overlayWindow(patch)) != nullptr; }, 5000))
            << "no overlay appeared";
        if (!overlay)
            return std::optional<SampledColor>{};
        EXPECT_TRUE(QTest::qWaitForWindowExposed(overlay, 5000));
        act(*overlay);
        EXPECT_TRUE(testing::waitUntil([answer] { return answer->has_value(); }, 5000)) << "the pick never ended";
        // The overlay has to be gone before the next pick, which would otherwise find the old one
        // and send its key there.
        EXPECT_TRUE(testing::waitUntil([&] { return overlayWindow(patch) == nullptr; }, 5000)) << "the overlay stayed";
        return answer->value_or(std::nullopt);
    };
    const auto picked = pick([&](QWidget& overlay) {
        // The patch covers 100 to 219 across and 100 to 179 down, so the screen point (160, 140)
        // lies well inside it. Its green value 0x80 is 128, hence 128 / 255 below.
        QTest::mouseClick(&overlay, Qt::LeftButton, {}, overlay.mapFromGlobal(QPoint(160, 140)));
    });
    ASSERT_TRUE(picked);
    EXPECT_EQ(*picked, (SampledColor{1.0, 128 / 255.0, 0.0}));
    const auto cancelled = pick([](QWidget& overlay) { QTest::keyClick(&overlay, Qt::Key_Escape); });
    EXPECT_FALSE(cancelled);
}

} // namespace
} // namespace talvorn::platform
