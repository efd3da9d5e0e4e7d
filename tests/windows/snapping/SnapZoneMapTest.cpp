/*
 * Checks the small screen drawing that explains the snap zones. Static functions work out the hot
 * areas and preview frames from the size of the drawing alone. The map itself keeps the hovered
 * zone and the current step, and its heading and detail text follow from them.
 */
#include "TALVORN/windows/snapping/SnapZoneMap.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitText.h"
#include "platform/appearance/Appearance.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace talvorn;
using Z = EdgeSnapZone;

TEST(SnapZoneMapTest, HotAreasOfAThreeHundredPointMapWithThirds) {
    // Corners are 38 square, edges 16 deep, with a gap of 3 between them, so a side starts at 41
    // and is 187.5 - 2 * 41 = 105.5 long. The thirds split at 100 and 200 with 2 left free on each
    // side, hence 41 to 98, 102 to 198 and 202 to 259.
    const QSizeF drawing(300, 187.5);
    EXPECT_EQ(SnapZoneMap::hotArea(Z::left, drawing), QRectF(0, 41, 16, 105.5));
    EXPECT_EQ(SnapZoneMap::hotArea(Z::top, drawing), QRectF(41, 0, 218, 16));
    EXPECT_EQ(SnapZoneMap::hotArea(Z::bottomLeft3, drawing), QRectF(41, 171.5, 57, 16));
    EXPECT_EQ(SnapZoneMap::hotArea(Z::bottomCenter3, drawing), QRectF(102, 171.5, 96, 16));
    EXPECT_EQ(SnapZoneMap::hotArea(Z::bottomRight3, drawing), QRectF(202, 171.5, 57, 16));
    EXPECT_EQ(SnapZoneMap::hotArea(Z::bottomRight, drawing), QRectF(262, 149.5, 38, 38));
    const QList<Z> zones = SnapZoneMap::visibleZones(true);
    // Compares each pair once. Overlapping areas would let one pointer position belong to two
    // zones.
    for (qsizetype i = 0; i < zones.size(); ++i) {
        for (qsizetype j = i + 1; j < zones.size(); ++j)
            EXPECT_FALSE(
                SnapZoneMap::hotArea(zones[i], drawing).intersects(SnapZoneMap::hotArea(zones[j], drawing)));
    }
    // The three bottom thirds are the ones missing from the ten zones.
    EXPECT_EQ(SnapZoneMap::visibleZones(false).size(), 7);
}

TEST(SnapZoneMapTest, WithoutAZoneTheMapExplainsAndWithThirdsOffTheSentenceSaysSo) {
    SnapZoneMap map(false, Qt::blue);
    map.resize(600, 190);
    map.show();
    EXPECT_EQ(map.heading()->text(), "Drag a window by its title bar");
    EXPECT_EQ(map.detail()->text(),
              "Sides make halves, corners quarters, the top fills the screen. Keep the pointer "
              "still and the next size appears. Let go when it fits.");
    // Changed after the map is shown, so the sentence has to be written anew and not just chosen
    // at construction.
    map.setBottomThirds(true);
    EXPECT_TRUE(map.detail()->text().contains(" and the bottom makes thirds. "));
    talvorn::testing::writeShot(map, "windows-snap-zone-map");
}

TEST(SnapZoneMapTest, HoveringTheTopNamesItsSizesAndThePreviewStepsThroughThem) {
    SnapZoneMap map(true, Qt::blue);
    map.resize(616, 188);
    map.show();
    // The frame expected below relies on this width: an inset of 4 on both sides leaves 300 - 8 =
    // 292.
    ASSERT_EQ(map.drawingRect().width(), 300);
    map.pointerEntered(Z::top);
    EXPECT_EQ(map.heading()->text(), "Top edge");
    EXPECT_EQ(map.detail()->text(), "Full Screen \u2192 Almost Full Screen \u2192 Top Half");
    const QSizeF drawing = map.drawingRect().size();
    EXPECT_EQ(SnapZoneMap::previewFrame(Z::top, 0, drawing),
              QRectF(4, 4, 292, drawing.height() - 8).toAlignedRect());
    // Steps by hand instead of waiting for time to pass: from 0 to 2, the last of the three sizes.
    map.advanceStep();
    map.advanceStep();
    EXPECT_EQ(map.step(), 2);
    talvorn::testing::writeShot(map, "windows-snap-zone-map-top");
    // When the pointer crosses between areas, the exit from the old one may arrive after the entry
    // into the new one, and it must not clear the new zone.
    map.pointerLeft(Z::left);
    EXPECT_EQ(map.hovered(), Z::top) << "an exit from a zone no longer hovered changes nothing";
    // Entering another zone starts again at its first size, although the step was 2.
    map.pointerEntered(Z::topLeft);
    EXPECT_EQ(map.step(), 0);
    EXPECT_EQ(map.detail()->text(), "Top Left Quarter \u2192 Top-Left Sixth");
    map.pointerLeft(Z::topLeft);
    EXPECT_EQ(map.hovered(), std::nullopt);
}

TEST(SnapZoneMapTest, WithReducedMotionTheMapNeverSteps) {
    QWidget window;
    platform::AppearanceState reduced;
    reduced.reduceMotion = true;
    KitEnvironment::setAppearance(&window, reduced);
    auto* map = new SnapZoneMap(false, Qt::blue, &window);
    map->resize(600, 190);
    window.show();
    map->pointerEntered(Z::left);
    // The wait has to be longer than the time the map spends on one step, or the test would pass
    // without proving anything.
    QTest::qWait(1300);
    EXPECT_EQ(map->step(), 0);
}
