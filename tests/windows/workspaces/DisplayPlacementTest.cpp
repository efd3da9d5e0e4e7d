#include "TALVORN/windows/workspaces/DisplayPlacement.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

const DisplayGeometry left{1, QRectF(0, 0, 1000, 800), QRectF(0, 0, 1000, 780)};
const DisplayGeometry right{2, QRectF(1000, 0, 1000, 800), QRectF(1000, 0, 1000, 800)};

TEST(DisplayPlacementTest, PicksTheDisplayWithTheLargestOverlapThenTheNearest) {
    EXPECT_EQ(DisplayPlacement::bestDisplayIndex({left, right}, QRectF(900, 100, 300, 300)), 1);
    EXPECT_EQ(DisplayPlacement::bestDisplayIndex({left, right}, QRectF(850, 100, 300, 300)), 0);
    // Equal overlap: the first in list order.
    EXPECT_EQ(DisplayPlacement::bestDisplayIndex({left, right}, QRectF(900, 100, 200, 300)), 0);
    EXPECT_EQ(DisplayPlacement::bestDisplayIndex({left, right}, QRectF(2500, 100, 100, 100)), 1);
    EXPECT_EQ(DisplayPlacement::bestDisplayIndex({right}, QRectF(-500, 100, 100, 100)), 0);
    EXPECT_FALSE(DisplayPlacement::bestDisplayIndex({}, QRectF(0, 0, 10, 10)));
}

TEST(DisplayPlacementTest, MapsAFrameOntoAnotherDisplayKeepingItInside) {
    // Half of the source's width at its right edge stays at the right edge, half as wide.
    EXPECT_EQ(DisplayPlacement::frameOnDisplay(QRectF(500, 0, 500, 400), QRectF(0, 0, 1000, 800),
                                               QRectF(0, 0, 500, 400)),
              QRectF(250, 0, 250, 200));
    // A window hanging beyond the source is clamped into the target.
    EXPECT_EQ(DisplayPlacement::frameOnDisplay(QRectF(900, 700, 400, 400), QRectF(0, 0, 1000, 800),
                                               QRectF(1000, 0, 1000, 800)),
              QRectF(1600, 400, 400, 400));
    EXPECT_EQ(DisplayPlacement::frameOnDisplay(QRectF(0, 0, 10, 10), QRectF(0, 0, 0, 0), QRectF(10.4, 20.5, 30, 40)),
              QRectF(10, 21, 30, 40));
}

} // namespace
} // namespace talvorn
