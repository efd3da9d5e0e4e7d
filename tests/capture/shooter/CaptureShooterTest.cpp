#include "TALVORN/capture/shooter/CaptureShooter.h"
#include "platform/testing/FakeScreenCapture.h"
#include "tests/support/TestSupport.h"

#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(CaptureShooterTest, OutputSizeRoundsUpWithinTheLimits) {
    const struct {
        QSizeF points;
        double scale;
        std::optional<QSize> pixels;
    } cases[] = {
        {{100, 50}, 2.0, QSize(200, 100)},
        {{101, 10}, 1.5, QSize(152, 15)},
        {{12001, 100}, 2.0, std::nullopt},   // 24,002 pixels wide
        {{12000, 1000}, 2.0, std::nullopt},  // 48,000,000 pixels
        {{4000, 1500}, 2.0, QSize(8000, 3000)}, // exactly 24,000,000
        {{0.2, 10}, 1.0, QSize(1, 10)},
        {{0, 10}, 1.0, std::nullopt},
    };
    for (const auto& row : cases) {
        const auto size = CaptureShooter::outputSize(row.points, row.scale);
        if (row.pixels) {
            ASSERT_TRUE(size) << row.points.width();
            EXPECT_EQ(*size, *row.pixels);
        } else {
            ASSERT_FALSE(size) << row.points.width();
            EXPECT_EQ(size.error().kind, ScreenshotError::Kind::limit);
        }
    }
}

TEST(CaptureShooterTest, AnAreaIsCutToItsDisplay) {
    const QRect second(1440, 0, 1024, 768);
    EXPECT_EQ(*CaptureShooter::cutToDisplay(QRect(1400, 700, 100, 100), second), QRect(0, 700, 60, 68));
    const auto outside = CaptureShooter::cutToDisplay(QRect(0, 0, 100, 100), second);
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().kind, ScreenshotError::Kind::selection);
}

class CaptureShooterFixture : public ::testing::Test {
protected:
    CaptureShooterFixture() {
        QImage screen(2464, 900, QImage::Format_RGB32);
        screen.fill(Qt::black);
        QPainter painter(&screen);
        painter.fillRect(QRect(1440, 0, 1024, 768), QColor(0, 200, 0));
        painter.fillRect(QRect(1500, 100, 50, 40), QColor(200, 0, 0));
        painter.end();
        fake.setScreen(screen);
        fake.setDisplays({{1, QRect(0, 0, 1440, 900), 1.0, QStringLiteral("one")},
                          {2, QRect(1440, 0, 1024, 768), 1.0, QStringLiteral("two")}});
        QImage window(300, 200, QImage::Format_RGB32);
        window.fill(QColor(0, 0, 255));
        fake.addWindow({77, QRect(10, 10, 300, 200), QStringLiteral("Blue")}, window);
    }
    platform::FakeScreenCapture fake;
    CaptureShooter shooter{fake};
};

TEST_F(CaptureShooterFixture, AnAreaOnTheSecondDisplayIsCroppedThere) {
    const auto picture = shooter.captureNow(CaptureSelection::area(QRect(1500, 100, 50, 40), 2), false);
    ASSERT_TRUE(testing::isOk(picture));
    EXPECT_EQ(picture->size(), QSize(50, 40));
    EXPECT_EQ(picture->pixelColor(0, 0), QColor(200, 0, 0));
    EXPECT_EQ(picture->pixelColor(49, 39), QColor(200, 0, 0));

    // Reaching past the display's edge: only the part on the display is taken.
    const auto cut = shooter.captureNow(CaptureSelection::area(QRect(2400, 700, 200, 200), 2), false);
    ASSERT_TRUE(testing::isOk(cut));
    EXPECT_EQ(cut->size(), QSize(64, 68));
}

TEST_F(CaptureShooterFixture, ScreensWindowsAndWhatIsGone) {
    const auto screen = shooter.captureNow(CaptureSelection::screen(2), true);
    ASSERT_TRUE(testing::isOk(screen));
    EXPECT_EQ(screen->size(), QSize(1024, 768));
    EXPECT_EQ(fake.log().last(), QStringLiteral("area 1440,0 1024x768 cursor"));

    const auto window = shooter.captureNow(CaptureSelection::window(77, {}, 1), false);
    ASSERT_TRUE(testing::isOk(window));
    EXPECT_EQ(window->pixelColor(5, 5), QColor(0, 0, 255));

    const auto closed = shooter.captureNow(CaptureSelection::window(78, {}, 1), false);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error().kind, ScreenshotError::Kind::captureUnavailable);
    const auto unplugged = shooter.captureNow(CaptureSelection::screen(9), false);
    ASSERT_FALSE(unplugged);
    EXPECT_EQ(unplugged.error().message,
              QStringLiteral("This capture target is no longer available. Choose an on-screen window or a connected "
                             "display."));

    fake.setFailure(QStringLiteral("The X server did not hand over the screen's pixels; try the capture again."));
    const auto failed = shooter.captureNow(CaptureSelection::screen(1), false);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message,
              QStringLiteral("The X server did not hand over the screen's pixels; try the capture again."));
}

TEST_F(CaptureShooterFixture, PngDataDecodesToTheSameSize) {
    const auto picture = shooter.captureNow(CaptureSelection::screen(1), false);
    ASSERT_TRUE(testing::isOk(picture));
    const auto png = CaptureShooter::pngData(*picture);
    ASSERT_TRUE(testing::isOk(png));
    EXPECT_TRUE(png->startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(QImage::fromData(*png).size(), QSize(1440, 900));
    EXPECT_FALSE(CaptureShooter::pngData(QImage()));
}

} // namespace
} // namespace talvorn
