/*
 * Checks the arithmetic behind a dial gauge and a stacked bar, then the widgets built on it.
 * Static functions turn a value into a needle angle, a segment width or a spoken percentage, and
 * the tables push them with NaN, infinities and values outside the range. The widget tests render
 * in both appearances and compare sizes and accessible names with figures worked out from the same
 * rules.
 */
#include "TALVORN/kit/V3Gauge.h"
#include "TALVORN/kit/V3Palette.h"
#include "TALVORN/kit/V3StackedBar.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::nan("");

} // namespace

TEST(V3GaugeTest, TheNeedleAngleFollowsTheClampedValue) {
    struct Case {
        double value;
        double angle;
    };
    // The angle is -90 + 180 times the value after clamping to 0 to 1, so 0.25 gives -45. NaN has
    // no place in that range and rests at the left end, like 0.
    const Case cases[] = {{-1, -90}, {0, -90},  {0.25, -45}, {0.5, 0},         {1, 90},
                          {3, 90},   {inf, 90}, {-inf, -90}, {notANumber, -90}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(V3Gauge::needleAngle(c.value), c.angle) << c.value;
}

TEST(V3GaugeTest, ZonesAreFixedThirdsOfTheUpperHalfWithGaps) {
    const auto [from0, to0] = V3Gauge::zoneFractions(0);
    const auto [from1, to1] = V3Gauge::zoneFractions(1);
    const auto [from2, to2] = V3Gauge::zoneFractions(2);
    // The zones lie between 0.5 and 1 of a full turn, with 0.005 left free at both outer ends and
    // 0.01 between neighbours.
    EXPECT_DOUBLE_EQ(from0, 0.505);
    EXPECT_DOUBLE_EQ(to2, 0.995);
    EXPECT_NEAR(from1 - to0, 0.01, 1e-12);
    EXPECT_NEAR(from2 - to1, 0.01, 1e-12);
}

TEST(V3GaugeTest, IsADialBandOverItsCaptionReadAsTheCaption) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    for (double value : {0.0, 0.3, 0.5, 0.8, 1.0})
        layout->addWidget(new V3Gauge(value, QString("CPU %1").arg(value)));
    layout->addStretch(1);
    auto host = shotHost(row, 520);
    shootBothAppearances(*host, "gauge");

    V3Gauge gauge(0.5, "Memory pressure");
    EXPECT_EQ(gauge.accessibleName(), "Memory pressure");
    // The dial takes 50 and the gap 2; the caption's height depends on the font in use, so it is
    // measured and rounded up to whole pixels.
    EXPECT_EQ(gauge.sizeHint().height(),
              50 + 2 + static_cast<int>(std::ceil(QFontMetricsF(V3Gauge::captionFont()).height())));
    EXPECT_GE(gauge.sizeHint().width(), 84);
    EXPECT_EQ(V3Gauge::captionFont().weight(), QFont::DemiBold);
}

TEST(V3StackedBarTest, SegmentWidthsAndTheTotalRule) {
    // A segment gets its share of the bar less 2 for spacing: 200 * 30 / 50 - 2 = 118.
    EXPECT_DOUBLE_EQ(V3StackedBar::segmentWidth(200, 30, 50), 118);
    // Values adding up to the total fill the bar exactly, spacing included.
    const QList<QRectF> full =
        V3StackedBar::segmentRects(200, {{"A", 30, V3Palette::blue()}, {"B", 20, V3Palette::green()}}, 50);
    // A covers 0 to 118, and B starts at 120 and is 200 * 20 / 50 - 2 = 78 wide, so it ends at
    // 198. The last segment's spacing makes up the 200.
    EXPECT_DOUBLE_EQ(full[1].right() + 2, 200);

    struct Case {
        const char* name;
        double value;
        double total;
        qreal width;
    };
    // With the total raised to 1, a value of 0.5 gives 100 - 2 = 98. A share of 2 points or less
    // would come out at zero or below after the spacing and is held at 0. The huge value is cut at
    // the full 200, without the spacing taken off.
    const Case cases[] = {
        {"a total below 1 counts as 1", 0.5, 0, 98},
        {"a negative total counts as 1", 0.5, -10, 98},
        {"a NaN total counts as 1", 0.5, notANumber, 98},
        {"an infinite total makes every share 0", 5, inf, 0},
        {"two points or less give 0", 1, 100, 0},
        {"a negative value gives 0", -20, 50, 0},
        {"a NaN value gives 0", notANumber, 50, 0},
        {"an infinite value gives 0", inf, 50, 0},
        {"a huge value is cut at the bar's width", 1e308, 2, 200},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(V3StackedBar::segmentWidth(200, c.value, c.total), c.width) << c.name;
    // A NaN bar width gives 0 too.
    EXPECT_DOUBLE_EQ(V3StackedBar::segmentWidth(std::nan(""), 10, 50), 0);
    // A zero-width part still takes its spacing.
    const QList<QRectF> withZero =
        V3StackedBar::segmentRects(200, {{"A", 0, V3Palette::blue()}, {"B", 25, V3Palette::green()}}, 50);
    EXPECT_DOUBLE_EQ(withZero[1].left(), 2);
}

TEST(V3StackedBarTest, TheAccessibilityLabelListsEveryShareInPercent) {
    const QList<V3StackedBar::Part> parts = {{"Apps", 30, V3Palette::blue()},
                                             {"System", 12.5, V3Palette::orange()}};
    // 30 of 50 is 60 percent and 12.5 of 50 is 25.
    EXPECT_EQ(V3StackedBar::accessibilityLabel(parts, 50), "Apps 60 percent, System 25 percent");
    EXPECT_EQ(V3StackedBar::accessibilityLabel({}, 50), "");
    // Halves round away from zero; a part of 0 is still listed.
    EXPECT_EQ(
        V3StackedBar::accessibilityLabel({{"A", 0.125, V3Palette::blue()}, {"B", 0, V3Palette::red()}}, 0),
        "A 13 percent, B 0 percent");
    // -0.1 percent rounds to zero and must read as "0", with no minus sign.
    EXPECT_EQ(V3StackedBar::accessibilityLabel({{"A", -0.001, V3Palette::blue()}}, 1), "A 0 percent");
    EXPECT_EQ(V3StackedBar::accessibilityLabel({{"A", notANumber, V3Palette::blue()}}, 50),
              "A percent unknown");
    // The percentage is about 1e302, far beyond any integer type, so only its leading digits are
    // compared.
    EXPECT_EQ(V3StackedBar::accessibilityLabel({{"A", 1e300, V3Palette::blue()}}, 1).left(4), "A 10");
}

TEST(V3StackedBarTest, DrawsTenPointsHighAcrossTheOfferedWidth) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* bar = new V3StackedBar({{"Apps", 30, V3Palette::blue()},
                                  {"System", 12.5, V3Palette::orange()},
                                  {"Other", 4, V3Palette::green()}},
                                 64);
    // The parts add up to 120 of 100, so this bar is rendered with more than it can hold.
    auto* over = new V3StackedBar({{"Apps", 60, V3Palette::blue()}, {"System", 60, V3Palette::red()}}, 100);
    auto* empty = new V3StackedBar({}, 100);
    layout->addWidget(bar);
    layout->addWidget(over);
    layout->addWidget(empty);
    auto host = shotHost(column, 320);
    shootBothAppearances(*host, "stacked-bar");
    EXPECT_EQ(bar->height(), 10);
    EXPECT_EQ(bar->width(),
              column->width() - layout->contentsMargins().left() - layout->contentsMargins().right());
    EXPECT_EQ(empty->accessibleName(), "");
    // Shares are taken of the total 64, not of the parts' sum 46.5: 30 / 64 is 46.9, 12.5 / 64 is
    // 19.5 and 4 / 64 is 6.25 percent, each rounded to a whole number.
    EXPECT_EQ(bar->accessibleName(), "Apps 47 percent, System 20 percent, Other 6 percent");
}
