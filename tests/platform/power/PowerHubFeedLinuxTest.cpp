#include "platform/power/PowerHubFeedLinux.h"

#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

qsizetype openDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
}

// The application quits from inside the feed's own report (aboutToQuit), so the watch is stopped when
// no turn of the event loop is left to delete it: it must go with the feed.
TEST(PowerHubFeedLinuxTest, aWatchStoppedAfterTheLastTurnOfTheEventLoopGoesWithTheFeed) {
    const QString root = talvorn::testing::temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/sys/class/power_supply")));
    {
        // Whatever the event dispatcher opens on first use is opened before counting.
        PowerHubFeedLinux warmUp(PowerBuses{}, root);
        ASSERT_TRUE(warmUp.start());
        warmUp.stop();
        QCoreApplication::processEvents();
    }
    const qsizetype before = openDescriptors();
    {
        PowerHubFeedLinux feed(PowerBuses{}, root);
        ASSERT_TRUE(feed.start());
        EXPECT_GT(openDescriptors(), before) << "the wall clock's timer";
        feed.stop();
    }
    EXPECT_EQ(openDescriptors(), before) << "the stopped watch and its clock timer outlived the feed";

    // Stopped with turns left, it goes on the next one.
    PowerHubFeedLinux feed(PowerBuses{}, root);
    ASSERT_TRUE(feed.start());
    feed.stop();
    EXPECT_TRUE(talvorn::testing::waitUntil([&] { return openDescriptors() == before; }));
}

} // namespace
} // namespace talvorn::platform
