/*
 * Exercises a chart of dated samples together with the tick chooser and the line simplifier. The
 * static functions for scale, value text and nearest sample are checked on plain data first; then
 * charts are built from similar series, given a size, hovered, and asked for their plot, bubble
 * and label rectangles. NaN, infinities and values near the limit of a double run through these
 * checks, since geometry has to stay finite whatever the data holds. The samples count from one
 * fixed start time, which keeps the expected clock times repeatable.
 */
#include "TALVORN/kit/V3AreaChart.h"

#include "TALVORN/kit/ChartLine.h"
#include "TALVORN/kit/ChartTicks.h"
#include "TALVORN/kit/V3Palette.h"
#include "tests/kit/KitShots.h"
#include "tests/support/TestSupport.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

using namespace talvorn;
using namespace talvorn::testing;

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
const double notANumber = std::nan("");
// A full hour in local time. The tick tests count on it: seven minutes later, the next half hour
// is 09:30.
const QDateTime start(QDate(2024, 5, 14), QTime(9, 0));

// Spaces the values evenly, the first at start itself, so three values at the default step fall on
// 09:00, 09:01 and 09:02. The index is widened to 64 bits before the multiplication, so the offset
// in seconds can't overflow an int.
QList<V3AreaChart::Sample> series(std::initializer_list<double> values, int secondsApart = 60) {
    QList<V3AreaChart::Sample> samples;
    int i = 0;
    for (double value : values)
        samples << V3AreaChart::Sample{start.addSecs(static_cast<qint64>(i++) * secondsApart), value};
    return samples;
}

// The maximum comes before the minimum. Both have the same type, so swapped arguments would
// compile without a word.
V3AreaChart::Domain domain(const QList<V3AreaChart::Sample>& values, std::optional<double> maximum = {},
                           std::optional<double> minimum = {}) {
    return V3AreaChart::yDomain(values, maximum, minimum);
}

} // namespace

TEST(V3AreaChartTest, TheVerticalScaleFollowsTheDataUnlessPinned) {
    struct Case {
        const char* name;
        QList<V3AreaChart::Sample> values;
        std::optional<double> maximum;
        std::optional<double> minimum;
        double lower;
        double upper;
    };
    // An unpinned top sits a tenth above the largest finite value, so 5 gives 5.5, and an empty
    // series gives 1.1 as if its largest value were 1. The bottom is 0 unless pinned. The top
    // stays at least 0.0001 above the bottom: a minimum of 20 over a maximum of 10 yields 20 to
    // 20.0001. For 1.7e308 the extra tenth would overflow to infinity, so the largest double is
    // used.
    const Case cases[] = {
        {"empty", {}, {}, {}, 0, 1.1},
        {"2, 5, 4", series({2, 5, 4}), {}, {}, 0, 5.5},
        {"pinned maximum is not widened", series({20, 140}), 100, {}, 0, 100},
        {"minimum above maximum", series({1}), 10, 20, 20, 20.0001},
        {"all negative", series({-3, -8}), {}, {}, 0, 0.0001},
        {"NaN and infinite samples are left out", series({notANumber, 4, inf, -inf}), {}, {}, 0, 4.4},
        {"a NaN maximum follows the data", series({10}), notANumber, {}, 0, 11},
        {"an infinite minimum counts as absent", series({10}), {}, inf, 0, 11},
        {"values near the top of the double range",
         series({1.7e308}),
         {},
         {},
         0,
         std::numeric_limits<double>::max()},
    };
    for (const Case& c : cases) {
        const V3AreaChart::Domain d = domain(c.values, c.maximum, c.minimum);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, which a product such as 5 times
        // 1.1 may need.
        EXPECT_DOUBLE_EQ(d.lower, c.lower) << c.name;
        EXPECT_DOUBLE_EQ(d.upper, c.upper) << c.name;
        EXPECT_TRUE(std::isfinite(d.lower) && std::isfinite(d.upper) && d.upper > d.lower) << c.name;
    }
}

TEST(V3AreaChartTest, DisplayUsesOneFractionDigitBelowTenAndTheUnitAsGiven) {
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // The axis flag only matters for whole numbers below ten: 7 reads "7 %" on the axis and "7.0
    // %" elsewhere, while 3.27 reads "3.3 %" in both.
    const auto show = [&](double value, bool axis) {
        return V3AreaChart::display(value, axis, " %", {}, english);
    };
    EXPECT_EQ(show(7, false), "7.0 %");
    EXPECT_EQ(show(7, true), "7 %");
    EXPECT_EQ(show(42, false), "42 %");
    EXPECT_EQ(show(42, true), "42 %");
    EXPECT_EQ(show(3.27, false), "3.3 %");
    EXPECT_EQ(show(3.27, true), "3.3 %");
    EXPECT_EQ(show(12.7, false), "13 %");
    // -4.25 is exact in binary, so this is a true tie and fixes the rounding as away from zero;
    // rounding half to even would give -4.2.
    EXPECT_EQ(show(-4.25, true), "-4.3 %");
    EXPECT_EQ(show(1234567, false), "1,234,567 %");
    // The wording for NaN is left open; it just must not gain a decimal part.
    EXPECT_FALSE(show(notANumber, false).contains('.'));
    // The locale decides the marks.
    EXPECT_EQ(V3AreaChart::display(3.27, false, "", {}, QLocale(QLocale::German, QLocale::Germany)), "3,3");
    // A format alone decides the text.
    const V3AreaChart::Format format = [](double value) {
        return QString("%1 MB/s").arg(value * 2);
    };
    EXPECT_EQ(V3AreaChart::display(3, false, " %", format, english), "6 MB/s");
}

TEST(V3AreaChartTest, TheNearestSampleWinsAndTiesGoToTheEarliest) {
    const QList<V3AreaChart::Sample> values = series({1, 2, 3});
    // 30 seconds is exactly halfway between the samples at 0 and 60, so the earlier one wins. At
    // 31 the distances are 31 and 29, and index 1 takes over.
    EXPECT_EQ(V3AreaChart::nearestSample(values, start.addSecs(30)), 0);
    EXPECT_EQ(V3AreaChart::nearestSample(values, start.addSecs(31)), 1);
    EXPECT_EQ(V3AreaChart::nearestSample(values, start.addSecs(-500)), 0);
    EXPECT_EQ(V3AreaChart::nearestSample(values, start.addSecs(5000)), 2);
    // An empty list or an invalid date gives no index at all, so a caller has to test the result
    // before using it.
    EXPECT_FALSE(V3AreaChart::nearestSample({}, start));
    EXPECT_FALSE(V3AreaChart::nearestSample(values, QDateTime()));
    // Equal dates: the first in the list.
    QList<V3AreaChart::Sample> twins = {{start, 1}, {start, 2}};
    EXPECT_EQ(V3AreaChart::nearestSample(twins, start), 0);
}

TEST(V3AreaChartTest, HoveringMarksASampleWithABubbleKeptInsideTheChart) {
    auto* chart = new V3AreaChart(series({12, 35, 28, 60, 44, 71, 52}), V3Palette::blue(), 100, 140, "GPU",
                                  " %", {}, true, std::nullopt);
    auto host = shotHost(chart, 420);
    // Shown first, so that the layout has sized the chart before its plot rectangle is read.
    host->show();
    const QRectF plot = chart->plotRect();
    EXPECT_LT(plot.width(), chart->width());
    EXPECT_EQ(chart->height(), 140);
    EXPECT_EQ(chart->accessibleName(), "GPU over time");

    // Seven evenly spaced samples put the fourth, with the value 60, at the middle of the plot.
    // The 60 in the point is a pixel height and has nothing to do with that value.
    chart->updateHover(QPointF(plot.left() + plot.width() / 2, 60));
    ASSERT_TRUE(chart->hoveredPoint());
    EXPECT_EQ(chart->hoveredPoint()->value, 60);
    EXPECT_EQ(chart->bubbleTexts().first(), chart->display(60, false));
    shootBothAppearances(*host, "area-chart");

    // The outermost pixels still pick an end sample, 12 on the left and 52 on the right, and there
    // the bubble has to be kept from running over the chart's edge.
    chart->updateHover(QPointF(0, 60));
    EXPECT_EQ(chart->hoveredPoint()->value, 12);
    EXPECT_GE(chart->bubbleRect()->left(), 0);
    chart->updateHover(QPointF(chart->width() - 1, 60));
    EXPECT_EQ(chart->hoveredPoint()->value, 52);
    EXPECT_LE(chart->bubbleRect()->right(), chart->width());
    const qreal bubbleTop = chart->bubbleRect()->top();
    // The pointer climbs from 60 to 10 while x moves by a single pixel, so a bubble that followed
    // the pointer's height would show here.
    chart->updateHover(QPointF(chart->width() - 2, 10));
    EXPECT_EQ(chart->bubbleRect()->top(), bubbleTop) << "the bubble never moves vertically";

    // New values keep the hovered time and look the sample up again.
    chart->setValues(series({1, 2, 3, 4, 5, 6, 99}));
    EXPECT_EQ(chart->hoveredPoint()->value, 99);

    QEvent leave(QEvent::Leave);
    // Sent straight to the widget, so the outcome doesn't depend on where the real pointer is.
    QCoreApplication::sendEvent(chart, &leave);
    EXPECT_FALSE(chart->hovered());
    EXPECT_FALSE(chart->bubbleRect());
}

TEST(V3AreaChartTest, WithoutAxesTheMarksTakeTheWholeChart) {
    auto* chart = new V3AreaChart(series({3, 5, 4, 6}), V3Palette::green(), std::nullopt, 60, "Memory", " GB",
                                  {}, false, std::nullopt);
    auto host = shotHost(chart, 300);
    shootBothAppearances(*host, "area-chart-bare");
    EXPECT_EQ(chart->plotRect().width(), chart->width());
    // The width must match exactly, but the height may fall short by up to 2 pixels.
    EXPECT_GE(chart->plotRect().height(), chart->height() - 2);
}

TEST(V3AreaChartTest, DegenerateSeriesDrawWithoutNaNGeometry) {
    // A single sample, or two with the same date, leaves no time span to divide by; 1e308 minus
    // -1e308 is beyond the largest double; and a sample without a valid date has no place on the
    // time axis.
    const QList<QList<V3AreaChart::Sample>> cases = {
        {},
        series({5}),
        series({notANumber, inf, -inf}),
        series({1, notANumber, 3, inf, 2}),
        series({1e308, -1e308, 0}),
        {{QDateTime(), 4}, {start, 5}},
        {{start, 1}, {start, 2}},
    };
    for (const auto& values : cases) {
        V3AreaChart chart(values, V3Palette::red(), std::nullopt, 80, "Load", "", {}, true, std::nullopt);
        chart.resize(240, 80);
        chart.updateHover(QPointF(120, 40));
        for (const V3AreaChart::Sample& sample : values) {
            // A sample may go without a position only if its value isn't finite or its date is
            // invalid. Refusing a drawable sample fails the test just as a NaN coordinate does.
            if (const auto point = chart.position(sample)) {
                EXPECT_TRUE(std::isfinite(point->x()) && std::isfinite(point->y()));
            } else {
                EXPECT_FALSE(std::isfinite(sample.value) && sample.date.isValid());
            }
        }
        if (const auto bubble = chart.bubbleRect()) {
            EXPECT_TRUE(std::isfinite(bubble->x()) && std::isfinite(bubble->y()));
        }
        // Grabbing renders the widget without showing it, so the paint code runs on these series
        // too.
        chart.grab();
    }
    V3AreaChart flat(series({1, 2}), V3Palette::red(), std::nullopt, notANumber, "Load", "", {}, false,
                     std::nullopt);
    // A height of NaN ends up as 0, which leaves the hover below nothing to land on.
    EXPECT_EQ(flat.height(), 0);
    flat.updateHover(QPointF(1, 1));
    EXPECT_FALSE(flat.hovered()) << "no plot area yet: nothing changes";
}

TEST(V3AreaChartTest, TimeLabelsNeverOverlapNorRepeatWhateverTheHistoryAndWidth) {
    // A history that has just begun (seconds), one a few minutes long and one of hours, in a panel's
    // narrow chart and in a wide one.
    for (const int seconds : {2, 5, 12, 45, 60, 125, 300, 3600, 4 * 3600}) {
        for (const int width : {160, 220, 320, 640}) {
            QList<V3AreaChart::Sample> values;
            // Keeps long histories to about 60 samples: four hours are 14400 seconds, so the step
            // is 240. Under a minute the division gives 0, and without the floor of 1 the loop
            // would never advance.
            for (int at = 0; at <= seconds; at += std::max(1, seconds / 60))
                values << V3AreaChart::Sample{start.addSecs(at), double(at % 7)};
            V3AreaChart chart(values, V3Palette::blue(), 100, 80, "CPU", " %", {}, true, std::nullopt);
            chart.resize(width, 80);
            const QList<V3AreaChart::TimeLabel> labels = chart.timeLabels();
            SCOPED_TRACE(QStringLiteral("%1 s at %2 px").arg(seconds).arg(width).toStdString());
            ASSERT_FALSE(labels.isEmpty()) << "the first mark is always labelled";
            for (qsizetype i = 0; i < labels.size(); ++i) {
                EXPECT_GE(labels[i].rect.left(), 0);
                EXPECT_LE(labels[i].rect.right(), width);
                if (i == 0)
                    continue;
                // Lying strictly right of the previous label checks the left-to-right order as
                // well as the gap.
                EXPECT_GT(labels[i].rect.left(), labels[i - 1].rect.right())
                    << labels[i - 1].text.toStdString() << " and " << labels[i].text.toStdString() << " overlap";
                // Marks a few seconds apart would read alike if their text stopped at the minute.
                EXPECT_NE(labels[i].text, labels[i - 1].text);
            }
        }
    }
    // A minute of history in a panel's narrow chart: five marks, too close for five labels.
    QList<V3AreaChart::Sample> minute;
    for (int at = 0; at <= 60; ++at)
        minute << V3AreaChart::Sample{start.addSecs(at), 20.0 + at % 9};
    auto* young = new V3AreaChart(minute, V3Palette::blue(), 100, 80, "CPU", " %", {}, true, std::nullopt);
    auto host = shotHost(young, 200);
    host->show();
    // Settles the premise first: with fewer than five marks, the next check would pass without a
    // single label having been left out.
    ASSERT_EQ(ChartTicks::times(minute.first().date, minute.last().date, V3AreaChart::timeTickCount).size(), 5);
    EXPECT_LT(young->timeLabels().size(), 5) << "every mark labelled would print the times over each other";
    shootBothAppearances(*host, "area-chart-young-history");
    // Over an hour the marks are far enough apart to be labelled each.
    auto* hour = new V3AreaChart(series({20, 35, 30, 42, 38, 51, 45}, 600), V3Palette::blue(), 100, 80, "CPU", " %",
                                 {}, true, std::nullopt);
    auto wide = shotHost(hour, 640);
    wide->show();
    EXPECT_GE(hour->timeLabels().size(), 4);
    shootBothAppearances(*wide, "area-chart-hour");
}

TEST(ChartTicksTest, RoundValuesBetweenTheEnds) {
    // Ticks are multiples of a round step that stay within the range. From 0 to 5.5 the step is 2
    // and the last tick is 4, because 6 would lie past the end; from 0 to 1.1 the step is 0.5.
    EXPECT_EQ(ChartTicks::values(0, 5.5, 3), QList<double>({0, 2, 4}));
    EXPECT_EQ(ChartTicks::values(0, 100, 3), QList<double>({0, 50, 100}));
    EXPECT_EQ(ChartTicks::values(0, 1.1, 3), QList<double>({0, 0.5, 1}));
    EXPECT_EQ(ChartTicks::values(20, 20, 3), QList<double>({20}));
    EXPECT_TRUE(ChartTicks::values(notANumber, 1, 3).isEmpty());
    EXPECT_TRUE(ChartTicks::values(0, inf, 3).isEmpty());
    // The two ends are finite, but their difference, 3.4e308, is not representable, so a step
    // taken from a plain subtraction would be infinite.
    const QList<double> wide = ChartTicks::values(-1.7e308, 1.7e308, 3);
    EXPECT_FALSE(wide.isEmpty());
    EXPECT_LE(wide.size(), ChartTicks::maximumCount);
    for (double tick : wide)
        EXPECT_TRUE(std::isfinite(tick));
    // Even a request for no ticks has to stay under the cap.
    EXPECT_LE(ChartTicks::values(0, 1, 0).size(), ChartTicks::maximumCount);
}

TEST(ChartTicksTest, RoundTimesAlignedToTheLocalClock) {
    // The range runs from 09:07 to 11:00, so half-hour marks fall on 09:30, 10:00, 10:30 and
    // 11:00: four in all, the end included.
    const QList<QDateTime> ticks = ChartTicks::times(start.addSecs(7 * 60), start.addSecs(2 * 3600), 4);
    ASSERT_FALSE(ticks.isEmpty());
    EXPECT_EQ(ticks.first().time(), QTime(9, 30));
    EXPECT_EQ(ticks.size(), 4);
    for (const QDateTime& tick : ticks)
        EXPECT_EQ(tick.time().minute() % 30, 0);
    EXPECT_EQ(ChartTicks::times(start, start, 4), QList<QDateTime>({start}));
    EXPECT_TRUE(ChartTicks::times(QDateTime(), start, 4).isEmpty());
    // Two centuries must not produce an unbounded list; the cap holds for times as it does for
    // values.
    EXPECT_LE(ChartTicks::times(start, start.addYears(200), 4).size(), ChartTicks::maximumCount);
}

namespace {

// The distance from `point` to the nearest segment of `line`.
double distanceToLine(const QPointF& point, const QList<QPointF>& line) {
    double nearest = inf;
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        const QPointF along = line[i + 1] - line[i];
        // This is the squared length, which is what the projection below divides by.
        const double length = QPointF::dotProduct(along, along);
        // The share of the segment at which the point projects, held between its ends. For a
        // segment from (0,0) to (10,0) and the point (13,4), 130 / 100 is cut to 1, and the
        // distance is taken from (10,0): 5. A segment of no length uses its start, which avoids
        // dividing by zero.
        const double t = length > 0 ? std::clamp(QPointF::dotProduct(point - line[i], along) / length, 0.0, 1.0) : 0;
        const QPointF on = line[i] + along * t;
        nearest = std::min(nearest, std::hypot(point.x() - on.x(), point.y() - on.y()));
    }
    return nearest;
}

// A processor line as a quiet machine draws it: a few hundred readings, mostly flat, with small
// noise and one burst.
QList<QPointF> quietLine() {
    QList<QPointF> points;
    for (int i = 0; i < 300; ++i) {
        // At most 0.02 + 0.01 = 0.03 pixels either way, well below the tolerance of 0.1 that the
        // simplified line is held to. Larger noise would keep more points and could break the
        // limit on their number.
        const double noise = 0.02 * std::sin(i * 1.7) + 0.01 * std::cos(i * 0.31);
        // Roughly half a sine wave over ten points: 0 at 150, close to 30 at 155, where 5 × 0.314
        // = 1.57, and about 9 at 159 before the line drops flat again. It is subtracted below
        // because y grows downwards.
        const double burst = i >= 150 && i < 160 ? 30.0 * std::sin((i - 150) * 0.314) : 0.0;
        points.append(QPointF(i * 309.0 / 299.0, 114.0 - burst + noise));
    }
    return points;
}

// The opaque white ground lets colour channels be compared directly, and antialiasing turns shifts
// of less than a pixel into colour differences that can be measured.
QImage stroked(const QList<QPointF>& line) {
    QImage image(320, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(48, 176, 199), 2));
    painter.drawPolyline(line.constData(), int(line.size()));
    return image;
}

} // namespace

TEST(ChartLineTest, KeepsWhatTheToleranceCanSeeAndEndsWhereTheLineEnds) {
    const QList<QPointF> flat{{0, 10}, {1, 10}, {2, 10}, {3, 10}, {4, 10}};
    // The points beside the peak matter as well: without (1,10), the line from (0,10) to (2,4)
    // would pass through y 7 at x 1, far outside the tolerance.
    const QList<QPointF> spike{{0, 10}, {1, 10}, {2, 4}, {3, 10}, {4, 10}};
    // Strays from y 10 by 0.04 at most, which lies between the two tolerances it is tried with,
    // 0.1 and 0.01.
    const QList<QPointF> under{{0, 10}, {1, 10.04}, {2, 9.97}, {3, 10.02}, {4, 10}};
    struct Case {
        const char* name;
        QList<QPointF> points;
        double tolerance;
        QList<QPointF> expected;
    };
    const QList<Case> cases{
        {"a flat run keeps its ends", flat, 0.1, {{0, 10}, {4, 10}}},
        {"a spike over the tolerance stays", spike, 0.1, {{0, 10}, {1, 10}, {2, 4}, {3, 10}, {4, 10}}},
        {"noise under the tolerance goes", under, 0.1, {{0, 10}, {4, 10}}},
        {"the same noise at a finer tolerance stays", under, 0.01, under},
        {"two points are a line already", {{0, 1}, {5, 1}}, 0.1, {{0, 1}, {5, 1}}},
        {"no tolerance keeps every point", flat, 0, flat},
        {"a tolerance that is not a number keeps every point", flat, notANumber, flat},
        {"a point that can't be measured is kept", {{0, 10}, {1, notANumber}, {2, 10}, {3, 10}}, 0.1,
         {{0, 10}, {1, notANumber}, {2, 10}, {3, 10}}},
    };
    for (const Case& c : cases) {
        const QList<QPointF> got = ChartLine::simplified(c.points, c.tolerance);
        // Ends the test on a wrong count, since the loop indexes both lists by the same position.
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < got.size(); ++i) {
            // NaN is unequal even to itself, so a kept NaN coordinate is matched by asking isnan
            // on both sides.
            const bool same = (got[i].x() == c.expected[i].x() || (std::isnan(got[i].x()) && std::isnan(c.expected[i].x()))) &&
                              (got[i].y() == c.expected[i].y() || (std::isnan(got[i].y()) && std::isnan(c.expected[i].y())));
            EXPECT_TRUE(same) << c.name << ": point " << i;
        }
    }
    // The tolerance is smaller for a larger argument, and NaN falls back to 0.1.
    EXPECT_DOUBLE_EQ(ChartLine::unseenTolerance(2), 0.05);
    EXPECT_DOUBLE_EQ(ChartLine::unseenTolerance(notANumber), 0.1);
}

TEST(ChartLineTest, AQuietLineIsDrawnFromFewPointsThatLookTheSame) {
    const QList<QPointF> points = quietLine();
    const QList<QPointF> drawn = ChartLine::simplified(points, ChartLine::unseenTolerance(1));
    ASSERT_GE(drawn.size(), 2);
    EXPECT_EQ(drawn.first(), points.first());
    EXPECT_EQ(drawn.last(), points.last());
    // With 300 readings, fewer than 60 points may remain, burst included.
    EXPECT_LT(drawn.size(), points.size() / 5) << "the flat runs are drawn as the straight lines they are";
    for (qsizetype i = 1; i < drawn.size(); ++i)
        EXPECT_LT(drawn[i - 1].x(), drawn[i].x()) << "the points keep their order";
    // Checked for the dropped points too: each original reading must lie within 0.1 of the
    // simplified line. The extra 1e-9 absorbs rounding in the distance itself.
    for (const QPointF& point : points)
        EXPECT_LE(distanceToLine(point, drawn), 0.1 + 1e-9);

    // Stroked as the charts stroke them, no pixel moves by more than a sliver of its colour.
    const QImage full = stroked(points), fewer = stroked(drawn);
    int largest = 0;
    for (int y = 0; y < full.height(); ++y)
        for (int x = 0; x < full.width(); ++x) {
            const QRgb a = full.pixel(x, y), b = fewer.pixel(x, y);
            // Keeps the worst difference of any one channel, so a change in a single colour can't
            // be averaged away.
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b))});
        }
    // 24 of 255 is a little over 9 percent. A stroke missing from its place would change red by
    // 255 - 48 = 207.
    EXPECT_LE(largest, 24);
}
