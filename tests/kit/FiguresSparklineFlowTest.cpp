/*
 * Checks a figure with its caption, a sparkline and a wrapping flow layout, both as pure geometry
 * and as real widgets. The static functions points, arrange and sizeFor are fed plain numbers,
 * including NaN, infinities and negatives, so their arithmetic is tested without a window. The
 * widget tests mostly put a column or box into a host, render it in both appearances and then read
 * the sizes the layout gave; the centring test sets the flow's geometry by hand instead.
 */
#include "TALVORN/kit/DSFlow.h"
#include "TALVORN/kit/DSSparkline.h"
#include "TALVORN/kit/DSStat.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::nan("");

// True for an empty list as well, so callers compare the number of points separately.
bool finitePoints(const QList<QPointF>& points) {
    for (const QPointF& point : points) {
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return false;
    }
    return true;
}

} // namespace

TEST(DSStatTest, ShowsTheFigureWithUnitAndATwoLineCaption) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* full = new DSStat("42", QString("%"),
                            QString("Processor load over the last minute, averaged across "
                                    "every core of every processor in this computer"),
                            false);
    // Without a unit and caption no caption view is created, and the widget is exactly as high as
    // its figure line. The last argument selects the smaller figure, 20 pixels instead of 26.
    auto* small = new DSStat("3.2", std::nullopt, std::nullopt, true);
    layout->addWidget(full);
    layout->addWidget(small);
    auto host = shotHost(column, 240);
    shootBothAppearances(*host, "stat");

    EXPECT_EQ(full->valueFont().pixelSize(), 26);
    EXPECT_EQ(small->valueFont().pixelSize(), 20);
    EXPECT_EQ(small->captionView(), nullptr);
    EXPECT_EQ(small->height(), small->figureLineHeight());
    // The caption is long enough to need more than two lines at this width, so it is cut at two
    // and reports itself as truncated.
    EXPECT_EQ(full->captionView()->visibleLines().size(), 2);
    EXPECT_TRUE(full->captionView()->isTruncated());
    EXPECT_EQ(full->accessibleName().left(5), "42 %,");
}

TEST(DSSparklineTest, PointsSpanTheBoxWithThreePointsOfInset) {
    const QSizeF box(100, 26);
    EXPECT_TRUE(DSSparkline::points(box, {}).isEmpty());
    EXPECT_TRUE(DSSparkline::points(box, {5}).isEmpty());

    // Values are scaled between their own minimum and maximum, and y grows downwards: with a
    // height of 26 and an inset of 3, the minimum 1 lies at 26 - 3 = 23 and the maximum 3 at 3.
    // The inset applies to y only, so x runs from 0 to the full 100.
    const QList<QPointF> two = DSSparkline::points(box, {1, 3});
    ASSERT_EQ(two.size(), 2);
    EXPECT_EQ(two[0], QPointF(0, 23));
    EXPECT_EQ(two[1], QPointF(100, 3));

    // Constant values: the spread is clamped, the line lies 3 points above the bottom.
    for (const QPointF& point : DSSparkline::points(box, {7, 7, 7}))
        EXPECT_DOUBLE_EQ(point.y(), 23);

    // Three values divide the width into two steps, which puts the second at x 50. The last value,
    // 5, is half of the range 0 to 10 and lies halfway between 23 and 3, at 13.
    const QList<QPointF> three = DSSparkline::points(box, {0, 10, 5});
    ASSERT_EQ(three.size(), 3);
    EXPECT_DOUBLE_EQ(three[1].x(), 50);
    EXPECT_DOUBLE_EQ(three[2].y(), 13);
}

TEST(DSSparklineTest, DegenerateInputGivesNoNaNGeometry) {
    struct Case {
        const char* name;
        QSizeF box;
        std::vector<double> values;
        qsizetype points;
    };
    // A line needs two finite values, so a single one left after skipping gives no points. In the
    // row with the extremes, 1.7e308 minus -1.7e308 is beyond the largest double, so a plain
    // subtraction would give infinity. An empty box still gives one point per value, all of them
    // finite.
    const Case cases[] = {
        {"NaN and infinities are skipped", {100, 26}, {1, notANumber, inf, -inf, 3}, 2},
        {"one finite value among non-finite ones", {100, 26}, {notANumber, 4, inf}, 0},
        {"extremes of the double range", {100, 26}, {-1.7e308, 1.7e308, 0}, 3},
        {"a box that is not finite", {inf, 26}, {1, 2}, 0},
        {"a NaN box", {notANumber, notANumber}, {1, 2}, 0},
        {"an empty box", {0, 0}, {1, 2, 3}, 3},
    };
    for (const Case& c : cases) {
        const QList<QPointF> points = DSSparkline::points(c.box, c.values);
        EXPECT_EQ(points.size(), c.points) << c.name;
        EXPECT_TRUE(finitePoints(points)) << c.name;
    }
    // Skipped values keep their neighbours at their own positions in time.
    const QList<QPointF> gap = DSSparkline::points({100, 26}, {1, notANumber, 3});
    ASSERT_EQ(gap.size(), 2);
    EXPECT_DOUBLE_EQ(gap[1].x(), 100);
}

TEST(DSSparklineTest, TakesTheWidthOfferedAndTwentySixPointsEvenWhenEmpty) {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    auto* line = new DSSparkline({3, 5, 4, 8, 6, 9, 7, 12, 10}, V3Palette::green());
    // One value gives no points to draw, yet the widget keeps its height of 26, so the column does
    // not shift when values arrive.
    auto* empty = new DSSparkline({1}, V3Palette::blue());
    layout->addWidget(line);
    layout->addWidget(empty);
    auto host = shotHost(column, 260);
    shootBothAppearances(*host, "sparkline");
    EXPECT_EQ(line->height(), 26);
    EXPECT_EQ(empty->height(), 26);
    EXPECT_EQ(line->width(), column->contentsRect().width() - 2 * layout->contentsMargins().left());
}

TEST(DSFlowTest, ArrangesLikeWordsInAParagraph) {
    const QList<QSizeF> three(3, QSizeF(50, 20));
    // Two items take 50 + 8 + 50 = 108; a third would need 166, more than 160, and wraps. The next
    // row starts below the tallest item of the first, at 30 + 8 = 38, and the total height is 38 +
    // 20 = 58.
    const DSFlow::Arrangement wrapped = DSFlow::arrange({{50, 20}, {50, 30}, {50, 20}}, 160, 8);
    EXPECT_EQ(wrapped.frames[0], QRectF(0, 0, 50, 20));
    EXPECT_EQ(wrapped.frames[1], QRectF(58, 0, 50, 30));
    EXPECT_EQ(wrapped.frames[2], QRectF(0, 38, 50, 20));
    EXPECT_EQ(wrapped.height, 58);

    // Exactly filling the rest of a row keeps the item on it.
    EXPECT_EQ(DSFlow::arrange(three, 166, 8).frames[2].y(), 0);
    // A wide item sits alone and keeps its width.
    const DSFlow::Arrangement wide = DSFlow::arrange({{50, 20}, {300, 20}, {50, 20}}, 160, 8);
    // The 300 wide item does not fit after the first and starts a row at 20 + 8 = 28. It already
    // exceeds the width, so the next item goes to 28 + 20 + 8 = 56.
    EXPECT_EQ(wide.frames[1], QRectF(0, 28, 300, 20));
    EXPECT_EQ(wide.frames[2], QRectF(0, 56, 50, 20));
    // Row gaps: spacing without a row spacing, touching rows with 0.
    EXPECT_EQ(DSFlow::arrange(three, 60, 8, 0).frames[1].y(), 20);
    EXPECT_EQ(DSFlow::arrange(three, 60, 8, std::nullopt).frames[1].y(), 28);
}

TEST(DSFlowTest, SizeForAProposal) {
    EXPECT_EQ(DSFlow::sizeFor({}, 200.0, 8), QSizeF(200, 0));
    EXPECT_EQ(DSFlow::sizeFor({}, std::nullopt, 8), QSizeF(0, 0));
    // Unspecified: one row, the width includes the trailing spacing.
    EXPECT_EQ(DSFlow::sizeFor({{50, 20}, {40, 30}}, std::nullopt, 8), QSizeF(106, 30));
    // 50 + 8 + 40 = 98 exceeds 70, so there are two rows, 20 + 8 + 30 = 58 high. The width
    // returned is the proposal, not the widest row.
    EXPECT_EQ(DSFlow::sizeFor({{50, 20}, {40, 30}}, 70.0, 8), QSizeF(70, 58));
}

TEST(DSFlowTest, DegenerateProposalsAndSizesAreSettled) {
    struct Case {
        const char* name;
        QList<QSizeF> sizes;
        std::optional<qreal> width;
        qreal spacing;
        QSizeF expected;
    };
    // The expected sizes follow from the replaced input: spacing of 0 gives 50 + 40 = 90, and a
    // negative width gives a reported width of 0 with two rows, 20 + 8 + 30 = 58.
    const Case cases[] = {
        {"an infinite width counts as unspecified", {{50, 20}, {40, 30}}, inf, 8, {106, 30}},
        {"a NaN width counts as unspecified", {{50, 20}, {40, 30}}, notANumber, 8, {106, 30}},
        {"a negative width puts every item on its own row", {{50, 20}, {40, 30}}, -10.0, 8, {0, 58}},
        {"NaN spacing counts as 0", {{50, 20}, {40, 30}}, std::nullopt, notANumber, {90, 30}},
        {"negative spacing counts as 0", {{50, 20}, {40, 30}}, std::nullopt, -5, {90, 30}},
        {"NaN and infinite item sizes count as 0", {{notANumber, 20}, {inf, inf}}, 100.0, 8, {100, 20}},
    };
    for (const Case& c : cases) {
        const QSizeF size = DSFlow::sizeFor(c.sizes, c.width, c.spacing);
        EXPECT_EQ(size, c.expected) << c.name;
        // Arranges in the width that sizeFor settled on, which is finite even where the proposal
        // was not, while the item sizes and the spacing go in unrepaired.
        for (const QRectF& frame : DSFlow::arrange(c.sizes, size.width(), c.spacing).frames)
            EXPECT_TRUE(std::isfinite(frame.x()) && std::isfinite(frame.y()) && std::isfinite(frame.width()))
                << c.name;
    }
}

TEST(DSFlowTest, PlacesWidgetsAndReportsItsHeightForAWidth) {
    auto* box = new QWidget;
    auto* flow = new DSFlow(8, 6, box);
    for (const char* word : {"Battery", "Keep awake", "Windows", "Clipboard", "Capture", "Notes"}) {
        auto* label = new QLabel(word);
        label->setFixedSize(80, 24);
        flow->addWidget(label);
    }
    auto host = shotHost(box, 300);
    shootBothAppearances(*host, "flow");
    // Three labels of 80 with 8 between them need exactly 256 points; the host leaves the flow 252.
    EXPECT_EQ(flow->heightForWidth(256), 24 + 6 + 24);
    EXPECT_EQ(flow->heightForWidth(252), 3 * 24 + 2 * 6);
    EXPECT_EQ(flow->heightForWidth(80), 6 * 24 + 5 * 6);
    // The indices below rely on the labels being found in the order they were added.
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    EXPECT_EQ(labels[1]->geometry().topLeft(), QPoint(88, 0));
    EXPECT_EQ(labels[2]->geometry().topLeft(), QPoint(0, 30));
    EXPECT_EQ(labels[3]->geometry().topLeft(), QPoint(88, 30));
    // The size hint is a single row of all six labels, each 80 wide plus 8 of spacing, the
    // trailing one included.
    EXPECT_EQ(flow->sizeHint(), QSize(6 * 88, 24));
}

TEST(DSFlowTest, ACentringFlowStandsLowerItemsInTheirRowsMiddle) {
    for (const bool centres : {false, true}) {
        QWidget box;
        auto* flow = new DSFlow(8, 6, &box);
        flow->setCentresRows(centres);
        QList<QLabel*> labels;
        for (const int height : {22, 28, 20, 24}) {
            auto* label = labels.emplace_back(new QLabel(QStringLiteral("word")));
            label->setFixedSize(80, height);
            flow->addWidget(label);
        }
        // Two rows of two: 22 and 28 high, then 20 and 24.
        box.resize(176, flow->heightForWidth(176));
        // The box is never shown, so the geometry is set directly to place the labels.
        flow->setGeometry(box.rect());
        // Centred, the 22 high label stands (28 - 22) / 2 = 3 below the top of its row. The second
        // row starts at 28 + 6 = 34, and its 20 high label stands 2 lower, at 36.
        const QList<int> tops = {labels[0]->y(), labels[1]->y(), labels[2]->y(), labels[3]->y()};
        EXPECT_EQ(tops, centres ? QList<int>({3, 0, 36, 34}) : QList<int>({0, 0, 34, 34})) << centres;
        EXPECT_EQ(flow->heightForWidth(176), 28 + 6 + 24) << "the rows keep their heights";
    }
}
