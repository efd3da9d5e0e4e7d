// Screen pixels through the screenshot portal, played by a stand-in on a bus of the test's own.
#include "platform/capture/ScreenCapturePortal.h"
#include "platform/testing/StandInScreenshotPortal.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

using namespace talvorn;
using platform::PlatformError;
using platform::ScreenCapture;
using platform::ScreenCapturePortal;
using platform::StandInScreenshotPortal;

namespace {

class ScreenCapturePortalFixture : public ::testing::Test {
protected:
    // A grab whose wait gave up still runs on the global pool over `screen` and the portal.
    ~ScreenCapturePortalFixture() override { talvorn::testing::waitForPooledWork(); }

    void SetUp() override {
        if (bus.address.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not available";
        ASSERT_TRUE(portal.registered);
        // Two monitors side by side; the desktop's picture spans both, a red block on the second.
        portal.picture = QImage(2720, 1024, QImage::Format_RGB32);
        portal.picture.fill(Qt::darkGray);
        // The block starts 60 pixels into the second monitor, which begins at x = 1440. The
        // temporary painter ends with this statement, so the picture is no longer being painted on
        // when the portal uses it.
        QPainter(&portal.picture).fillRect(QRect(1500, 100, 200, 100), Qt::red);
    }
    std::expected<QImage, PlatformError> grab(const QRect& rect) {
        auto future = QtConcurrent::run([this, rect] { return screen.grabArea(rect, false); });
        talvorn::testing::waitUntil([&] { return future.isFinished(); }, 10000);
        // result() would block on an unfinished grab, so a wait that timed out is turned into an
        // error value instead.
        return future.isFinished() ? future.result()
                                   : std::unexpected(PlatformError{QStringLiteral("no answer")});
    }

    // The order of these members matters: the portal and the capture are built with the bus's
    // address, and they are destroyed before the bus is.
    talvorn::testing::PrivateSessionBus bus;
    StandInScreenshotPortal portal{bus.address, talvorn::testing::temporaryFolder()};
    ScreenCapturePortal screen{[] {
                                   return QList<ScreenCapture::Display>{
                                       {1, QRect(0, 0, 1440, 900), 1.0, QStringLiteral("Left")},
                                       {2, QRect(1440, 0, 1280, 1024), 1.0, QStringLiteral("Right")}};
                               },
                               bus.address};
};

} // namespace

TEST_F(ScreenCapturePortalFixture, TheChosenAreaIsCutFromThePictureTheOverlayWasShown) {
    // The two monitors together measure 1440 + 1280 = 2720 by 1024, the taller one's height. A
    // grab of exactly this area is the one whose picture is held for the next.
    const auto whole = grab(QRect(0, 0, 2720, 1024));
    ASSERT_TRUE(talvorn::testing::isOk(whole));
    EXPECT_EQ(whole->size(), QSize(2720, 1024));
    EXPECT_EQ(portal.requests, 1);

    const auto area = grab(QRect(1500, 100, 200, 100));
    ASSERT_TRUE(talvorn::testing::isOk(area));
    EXPECT_EQ(area->size(), QSize(200, 100));
    EXPECT_EQ(area->pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(area->pixelColor(199, 99), QColor(Qt::red));
    EXPECT_EQ(portal.requests, 1) << "the user is asked once per capture";

    // This area starts at (1400, 50), so the red block begins at (100, 50) within it. Of the
    // pixels checked at the end, (0, 0) is therefore grey, and (150, 60), which is (1550, 110) on
    // the desktop, is red.
    const auto next = grab(QRect(1400, 50, 200, 100));
    ASSERT_TRUE(talvorn::testing::isOk(next));
    EXPECT_EQ(portal.requests, 2) << "a held picture serves one grab only";
    grab(QRect(0, 0, 10, 10));
    EXPECT_EQ(portal.requests, 3) << "only the whole desktop's picture is held";
    // A picture let go of (the shot was cut from it already) serves no later grab.
    ASSERT_TRUE(talvorn::testing::isOk(grab(QRect(0, 0, 2720, 1024))));
    screen.releaseHeldPicture();
    // The whole picture was the fourth request. After the release this same area, which was cut
    // from the held picture earlier, has to cost a fifth.
    ASSERT_TRUE(talvorn::testing::isOk(grab(QRect(1500, 100, 200, 100))));
    EXPECT_EQ(portal.requests, 5) << "a released picture was used";
    EXPECT_EQ(next->pixelColor(0, 0), QColor(Qt::darkGray));
    EXPECT_EQ(next->pixelColor(150, 60), QColor(Qt::red));
    EXPECT_TRUE(screen.canCapture());
}

TEST_F(ScreenCapturePortalFixture, ACancelledRequestEndsQuietlyAndARefusedOneStopsCapture) {
    // A cancelled request concerns that one shot, so capture stays possible; a refusal below turns
    // canCapture off.
    portal.answer = StandInScreenshotPortal::Answer::cancelled;
    const auto cancelled = grab(QRect(0, 0, 100, 100));
    ASSERT_FALSE(cancelled);
    EXPECT_EQ(cancelled.error().reason, PlatformError::Reason::cancelled);
    EXPECT_TRUE(screen.canCapture());

    portal.answer = StandInScreenshotPortal::Answer::refused;
    const auto refused = grab(QRect(0, 0, 100, 100));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().reason, PlatformError::Reason::refused);
    EXPECT_TRUE(refused.error().message.contains(QStringLiteral("privacy settings")));
    EXPECT_FALSE(screen.canCapture());
}

TEST(ScreenCapturePortalTest, WithoutAPortalTheFailureNamesIt) {
    talvorn::testing::PrivateSessionBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "dbus-daemon is not available";
    ScreenCapturePortal screen{[] { return QList<ScreenCapture::Display>{{1, QRect(0, 0, 100, 100), 1.0, {}}}; },
                               bus.address};
    // The grab runs on the global pool over `screen`, past a failed wait.
    talvorn::testing::PooledWorkWait grabEnds;
    auto future = QtConcurrent::run([&screen] { return screen.grabArea(QRect(0, 0, 10, 10), false); });
    talvorn::testing::waitUntil([&] { return future.isFinished(); }, 10000);
    // Has to stop the test here, because result() below would block on a grab that never ended.
    ASSERT_TRUE(future.isFinished());
    ASSERT_FALSE(future.result());
    EXPECT_EQ(future.result().error().reason, PlatformError::Reason::failed);
    EXPECT_TRUE(future.result().error().message.contains(QStringLiteral("xdg-desktop-portal")));
}
