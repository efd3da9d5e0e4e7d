#include "TALVORN/kit/CaptureExclusion.h"
#include "platform/testing/FakeScreenCapture.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A hold takes the shown marked windows off and brings them back through their owner's own show;
// one its owner hid meanwhile, or one never shown, stays hidden. The screen watches them leave from
// while they still show: once gone from the server, nothing tells whether their place was drawn over.
TEST(CaptureExclusionTest, AHoldTakesTheShownMarkedWindowsOffAndBringsBackOnlyWhatItTookOff) {
    platform::FakeScreenCapture screen;
    QWidget strip;
    QWidget other;
    QWidget unmarked;
    QWidget hidden;
    int stripShows = 0;
    CaptureExclusion::setExcluded(strip, true, [&] {
        ++stripShows;
        strip.show();
    });
    CaptureExclusion::setExcluded(other, true);
    CaptureExclusion::setExcluded(hidden, true);
    EXPECT_TRUE(CaptureExclusion::isExcluded(strip));
    EXPECT_FALSE(CaptureExclusion::isExcluded(unmarked));
    EXPECT_EQ(CaptureExclusion::takeOff(screen), nullptr) << "nothing marked shows";

    QSignalSpy changes(&CaptureExclusion::instance(), &CaptureExclusion::changed);
    strip.show();
    other.show();
    unmarked.show();
    EXPECT_EQ(changes.count(), 2) << "the marked windows showing";
    EXPECT_EQ(CaptureExclusion::shownWindowNumbers(), (QList<quint32>{quint32(strip.winId()), quint32(other.winId())}));

    QList<bool> shownAtWatch;
    screen.onWatch = [&](const QList<quint32>&) { shownAtWatch = {strip.isVisible(), other.isVisible()}; };
    auto hold = CaptureExclusion::takeOff(screen);
    ASSERT_NE(hold, nullptr);
    EXPECT_EQ(screen.log(), QStringList{QStringLiteral("watch %1,%2").arg(strip.winId()).arg(other.winId())});
    EXPECT_EQ(shownAtWatch, (QList<bool>{true, true})) << "the watch began after the windows were hidden";
    ASSERT_EQ(hold->offScreen().size(), 1);
    EXPECT_FALSE(strip.isVisible());
    EXPECT_FALSE(other.isVisible());
    EXPECT_TRUE(unmarked.isVisible());
    EXPECT_TRUE(CaptureExclusion::shownWindowNumbers().isEmpty());
    // The owner closes the other window while the shot is taken.
    CaptureExclusion::hideForGood(other);
    hold.reset();
    EXPECT_TRUE(strip.isVisible());
    EXPECT_EQ(stripShows, 1) << "back through the owner's show";
    EXPECT_FALSE(other.isVisible());
    EXPECT_FALSE(hidden.isVisible());

    // Unmarked: a capture leaves it on the screen.
    CaptureExclusion::setExcluded(strip, false);
    EXPECT_EQ(CaptureExclusion::takeOff(screen), nullptr);
    EXPECT_TRUE(strip.isVisible());
}

} // namespace
} // namespace talvorn
