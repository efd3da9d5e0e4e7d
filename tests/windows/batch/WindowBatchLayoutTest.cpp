/*
 * Pins the frames that batchFrames computes for tiled and cascaded windows, and the input it
 * answers with an empty result. Positions and sizes follow from the last rectangle of the display;
 * the landscape one starts at y 25, so a layout that ignored this offset would fail.
 */
#include "TALVORN/windows/batch/WindowBatchLayout.h"

#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

const DisplayGeometry landscape{1, QRectF(0, 0, 1440, 900), QRectF(0, 25, 1440, 875)};
const DisplayGeometry portrait{2, QRectF(0, 0, 875, 1440), QRectF(0, 0, 875, 1440)};

TEST(WindowBatchLayoutTest, TilesRowsFromTheTopAndStretchesAShortLastRow) {
    EXPECT_EQ(batchFrames(WindowBatchLayout::tile, 1, landscape, 8), QList<QRectF>{QRectF(8, 33, 1424, 859)});
    // Four windows fill three columns, and the lone fourth takes the whole second row. The row
    // edge lies at 25 + 437.5 = 462.5 and is cut to 462, so the heights are 437 and 438 and the
    // rows still meet.
    const auto four = batchFrames(WindowBatchLayout::tile, 4, landscape, 0);
    ASSERT_TRUE(four);
    EXPECT_EQ(*four, (QList<QRectF>{QRectF(0, 25, 480, 437), QRectF(480, 25, 480, 437), QRectF(960, 25, 480, 437),
                                     QRectF(0, 462, 1440, 438)}));
    const auto tall = batchFrames(WindowBatchLayout::tile, 4, portrait, 0);
    ASSERT_TRUE(tall);
    EXPECT_EQ(tall->at(3), QRectF(437, 720, 438, 720)) << "two columns by two rows";
    const auto many = batchFrames(WindowBatchLayout::tile, 32, landscape, 0);
    ASSERT_TRUE(many);
    EXPECT_EQ(many->at(7).x() + many->at(7).width(), 1440) << "eight columns";
    EXPECT_EQ(many->at(31).y() + many->at(31).height(), 900) << "four rows";
}

TEST(WindowBatchLayoutTest, CascadesFromFiveToTwentyFivePercent) {
    // The first window starts 5 % in, at 72 and 25 + 43.75, cut to 68. It covers 70 % of each
    // side: its bottom edge, 681.25, is cut to 681, which gives a height of 613.
    EXPECT_EQ(batchFrames(WindowBatchLayout::cascade, 1, landscape, 0), QList<QRectF>{QRectF(72, 68, 1008, 613)});
    const auto two = batchFrames(WindowBatchLayout::cascade, 2, landscape, 0);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->at(0).topLeft(), QPointF(72, 68));
    EXPECT_EQ(two->at(1).topLeft(), QPointF(360, 243));
    EXPECT_EQ(two->at(1).size(), two->at(0).size());
}

TEST(WindowBatchLayoutTest, RefusesCountsGapsAndFramesOutOfRange) {
    EXPECT_FALSE(batchFrames(WindowBatchLayout::tile, 0, landscape, 0));
    EXPECT_FALSE(batchFrames(WindowBatchLayout::tile, 33, landscape, 0));
    EXPECT_TRUE(batchFrames(WindowBatchLayout::tile, 3, landscape, 64));
    EXPECT_FALSE(batchFrames(WindowBatchLayout::tile, 3, landscape, 64.5));
    EXPECT_FALSE(batchFrames(WindowBatchLayout::tile, 3, landscape, -1));
    // A visible width of zero is refused even though the height is usable.
    EXPECT_FALSE(batchFrames(WindowBatchLayout::tile, 3, DisplayGeometry{1, {}, QRectF(0, 0, 0, 500)}, 0));
    // Pieces thinner than 5 % of the visible frame: a very wide, very short display.
    EXPECT_FALSE(batchFrames(WindowBatchLayout::tile, 32, DisplayGeometry{1, {}, QRectF(0, 0, 40000, 100)}, 0));
    EXPECT_EQ(rawValue(WindowBatchLayout::tile), "Tile");
    EXPECT_EQ(rawValue(WindowBatchLayout::cascade), "Cascade");
}

} // namespace
} // namespace talvorn
