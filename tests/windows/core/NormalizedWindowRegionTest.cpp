/*
 * Covers a window region given as fractions of a display: which values count as valid, how a
 * region becomes a frame with gaps, and how it is read back from JSON. Conversion to a frame
 * depends on validity, so a region that fails the unit square check yields no frame either.
 */
#include "TALVORN/vocabulary/NormalizedWindowRegion.h"

#include "tests/support/TestSupport.h"

#include <limits>

namespace talvorn {
namespace {

TEST(NormalizedWindowRegionTest, UnitSquareLimits) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The cases sit close to both limits. A side of 0.05 passes and 0.049 does not, while x plus
    // width may exceed 1 by a rounding error such as 0.0000005 but not by 0.000002. NaN needs its
    // own case because each ordered comparison with it is false.
    const struct {
        NormalizedWindowRegion region;
        bool valid;
    } cases[] = {
        {{0, 0, 1, 1}, true},
        {{0.5, 0, 0.5000005, 1}, true},
        {{0.5, 0, 0.500002, 1}, false},
        {{0.5, 0, 0.500001, 1}, false}, // the computed sum lies a hair above the limit
        {{0, 0, 0.049, 1}, false},
        {{0, 0, 0.05, 0.05}, true},
        {{-0.01, 0, 0.5, 1}, false},
        {{0, 0.2, 1, 0.81}, false},
        {{nan, 0, 0.5, 1}, false},
        {{0, 0, std::numeric_limits<double>::infinity(), 1}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.region.isWithinUnitSquare(), c.valid)
            << c.region.x << ", " << c.region.y << ", " << c.region.width << ", " << c.region.height;
}

TEST(NormalizedWindowRegionTest, FrameKeepsFullGapAtEdgesAndHalfBetweenRegions) {
    const QRectF visible(0, 25, 1440, 875);
    // The left half is 720 wide and loses 10 at the screen edge and 5 in the middle, leaving 705.
    // It ends at 715 and its neighbour starts at 725, so the space between them is again 10.
    EXPECT_EQ(NormalizedWindowRegion({0, 0, 0.5, 1}).frame(visible, 10), QRectF(10, 35, 705, 855));
    EXPECT_EQ(NormalizedWindowRegion({0.5, 0, 0.5, 1}).frame(visible, 10), QRectF(725, 35, 705, 855));
    EXPECT_EQ(NormalizedWindowRegion({0, 0, 0.5, 1}).frame(visible, 0), QRectF(0, 25, 720, 875));
    EXPECT_EQ(NormalizedWindowRegion({0.5, 0, 0.5, 1}).frame(visible, 0), QRectF(720, 25, 720, 875));
    // A negative gap acts as none.
    EXPECT_EQ(NormalizedWindowRegion({0, 0, 0.5, 1}).frame(visible, -5), QRectF(0, 25, 720, 875));
}

TEST(NormalizedWindowRegionTest, FrameCapsGapAndRefusesUnusableInput) {
    EXPECT_EQ(NormalizedWindowRegion({0, 0, 1, 1}).frame(QRectF(0, 0, 800, 600), 64),
              QRectF(64, 64, 672, 472));
    // The region is 5 wide, less than the gap at its outer edge, so nothing would be left of it.
    EXPECT_EQ(NormalizedWindowRegion({0, 0, 0.05, 1}).frame(QRectF(0, 0, 100, 100), 64), std::nullopt);
    EXPECT_EQ(NormalizedWindowRegion({0, 0, 1, 1}).frame(QRectF(0, 0, 0, 600), 0), std::nullopt);
    EXPECT_EQ(NormalizedWindowRegion({0, 0, 1, 1})
                  .frame(QRectF(0, 0, 800, 600), std::numeric_limits<double>::infinity()),
              std::nullopt);
    // 1 % of 800 would still be 8 wide, but the region is below the smallest valid side.
    EXPECT_EQ(NormalizedWindowRegion({0, 0, 0.01, 1}).frame(QRectF(0, 0, 800, 600), 0), std::nullopt);
}

TEST(NormalizedWindowRegionTest, JsonNeedsAllFourNumbers) {
    const NormalizedWindowRegion region{0.15, 0.1, 0.7, 0.8};
    const auto back = NormalizedWindowRegion::fromJson(region.toJson());
    ASSERT_OK(back);
    EXPECT_EQ(*back, region);

    QJsonObject missingHeight = region.toJson();
    missingHeight.remove(QStringLiteral("height"));
    EXPECT_FALSE(NormalizedWindowRegion::fromJson(missingHeight));

    QJsonObject textWidth = region.toJson();
    // The number arrives as text here, and reading refuses it instead of converting it.
    textWidth.insert(QStringLiteral("width"), QStringLiteral("0.7"));
    EXPECT_FALSE(NormalizedWindowRegion::fromJson(textWidth));
}

} // namespace
} // namespace talvorn
