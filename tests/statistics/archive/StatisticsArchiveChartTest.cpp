/*
 * Points with hand-picked aggregates go into StatisticsArchiveChart, and the tests check the bins,
 * sources, selection and text that come out. All times are measured from one fixed noon in UTC, so
 * range ends and bin starts are exact. Binning is tested both directly through makeBins and
 * through visibleBins, which takes points, metric, days and source from the chart's fields.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveChart.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <limits>

namespace talvorn {
namespace {

const QDateTime now(QDate(2026, 3, 2), QTime(12, 0), QTimeZone::utc());

// Builds a point that holds a single metric. Without a network its bin belongs to the source keyed
// "system".
StatisticsArchivePoint point(const QDateTime& start, const QString& key, StatisticsAggregate aggregate,
                             std::optional<QString> network = std::nullopt) {
    StatisticsArchivePoint p;
    p.id = QUuid::createUuid();
    p.start = start;
    p.metrics.insert(key, aggregate);
    p.network = std::move(network);
    return p;
}

class StatisticsArchiveChartTest : public ::testing::Test {
protected:
    // The default locale is shared by the whole process. US English gives the digit grouping that
    // the formatting test expects, and TearDown puts the C locale back for the tests that follow.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

TEST_F(StatisticsArchiveChartTest, TheRangeIncludesBothEndsAndBadAggregatesAreLeftOut) {
    const QString cpu = QStringLiteral("CPU");
    // An aggregate lists mean, minimum, maximum, samples and seconds. Only the first two points
    // survive, one on each end of the day. The third starts a second too early. The rest are in
    // range but fail on their values: 300.02 seconds where 300.01 still passes, no samples, 1001
    // samples, a mean of 39 under a minimum of 40, and negative seconds.
    const QList<StatisticsArchivePoint> points{
        point(now.addDays(-1), cpu, {10, 10, 10, 1, 300}),
        point(now, cpu, {20, 20, 20, 1, 300.01}),
        point(now.addDays(-1).addSecs(-1), cpu, {30, 30, 30, 1, 300}),
        point(now.addSecs(-600), cpu, {40, 40, 40, 1, 300.02}),
        point(now.addSecs(-900), cpu, {40, 40, 40, 0, 30}),
        point(now.addSecs(-1200), cpu, {40, 40, 40, 1001, 30}),
        point(now.addSecs(-1500), cpu, {39, 40, 40, 1, 30}),
        point(now.addSecs(-1800), cpu, {40, 40, 40, 1, -1}),
    };
    const auto bins = StatisticsArchiveChart::makeBins(points, StatisticsArchiveMetric::cpu, 1, now);
    ASSERT_EQ(bins.size(), 2);
    EXPECT_EQ(bins[0].mean, 10);
    EXPECT_EQ(bins[1].mean, 20);
    // A bin's id joins its start in epoch seconds and its source key, which is why a selected
    // interval can be found again by text.
    EXPECT_EQ(bins[1].id, QString::number(now.toSecsSinceEpoch()) + QStringLiteral(".0:system"));
}

TEST_F(StatisticsArchiveChartTest, OneSourceMergesByCoverageAndSourcesStayApart) {
    const QString receive = QStringLiteral("Network Receive");
    const QDateTime bucket = now.addSecs(-7200);
    const QList<StatisticsArchivePoint> points{
        point(bucket, receive, {10, 5, 15, 50, 100}, QStringLiteral("2:en0")),
        point(bucket.addSecs(300), receive, {20, 1, 25, 150, 300}, QStringLiteral("2:en0")),
        point(bucket.addSecs(600), receive, {99, 99, 99, 1, 10}),
    };
    StatisticsArchiveChart chart;
    chart.points = points;
    chart.metric = StatisticsArchiveMetric::receive;
    chart.days = 7;
    const auto bins = chart.visibleBins(now);
    ASSERT_EQ(bins.size(), 2);
    EXPECT_EQ(bins[0].source, QStringLiteral("2:en0"))
        << "en0's bin comes before the system bin of the bucket";
    // Weighted by covered seconds: (10 × 100 + 20 × 300) / 400 = 17.5, where a plain average of
    // the two means would give 15. The third point has no network, so its 99 stays out of this
    // bin.
    EXPECT_DOUBLE_EQ(bins[0].mean, 17.5);
    EXPECT_EQ(bins[0].seconds, 400);
    EXPECT_EQ(bins[0].minimum, 1);
    EXPECT_EQ(bins[0].maximum, 25);
    EXPECT_EQ(bins[0].samples, 200);
    EXPECT_EQ(bins[1].sourceKey(), QStringLiteral("system"));
    EXPECT_EQ(bins[1].sourceLabel(), QStringLiteral("System"));
    // The selection takes the source key, with its "source:" prefix, and not the label. It narrows
    // visibleBins, while recordedSources below still lists both sources.
    chart.selectedSource = QStringLiteral("source:2:en0");
    EXPECT_EQ(chart.visibleBins(now).size(), 1);
    const auto sources = chart.recordedSources(now);
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0].sourceLabel(), QStringLiteral("2:en0"));
}

TEST_F(StatisticsArchiveChartTest, TwoHourBinsBeginAtEvenUtcHours) {
    const QString cpu = QStringLiteral("CPU");
    const QDate day = now.date().addDays(-1);
    // The points are two minutes apart but lie on either side of 02:00, so a 30-day range puts
    // them in different bins.
    const QList<StatisticsArchivePoint> points{
        point(QDateTime(day, QTime(1, 59), QTimeZone::utc()), cpu, {1, 1, 1, 1, 60}),
        point(QDateTime(day, QTime(2, 1), QTimeZone::utc()), cpu, {2, 2, 2, 1, 60})};
    const auto bins = StatisticsArchiveChart::makeBins(points, StatisticsArchiveMetric::cpu, 30, now);
    ASSERT_EQ(bins.size(), 2);
    EXPECT_EQ(bins[1].time, QDateTime(day, QTime(2, 0), QTimeZone::utc()));
}

TEST_F(StatisticsArchiveChartTest, SelectionPrefersTheIntervalThenTheNearestEarlierListedBin) {
    const QString cpu = QStringLiteral("CPU");
    StatisticsArchiveChart chart;
    chart.points = {point(now.addSecs(-600), cpu, {1, 1, 1, 1, 60}),
                    point(now.addSecs(-300), cpu, {2, 2, 2, 1, 60})};
    // 450 seconds ago is 150 seconds from both bin starts, and the tie goes to the bin listed
    // first.
    chart.selectedDate = now.addSecs(-450);
    ASSERT_TRUE(chart.selectedBin(now));
    EXPECT_EQ(chart.selectedBin(now)->mean, 1);
    // The date set above still matches a bin, but an interval takes precedence and its failure
    // doesn't fall back to the date.
    chart.selectedInterval = QStringLiteral("0.0:system");
    EXPECT_FALSE(chart.selectedBin(now).has_value()) << "an interval no longer shown selects nothing";
}

TEST_F(StatisticsArchiveChartTest, ValuesAreShownInTheMetricsUnitAndCopiedAsOneLine) {
    StatisticsArchiveChart chart;
    chart.metric = StatisticsArchiveMetric::gpuMemory;
    EXPECT_EQ(chart.formatValue(-1), QStringLiteral("Unavailable"));
    EXPECT_EQ(chart.formatValue(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("Unavailable"));
    EXPECT_EQ(chart.formatValue(3.0 * 1024 * 1024 * 1024), QStringLiteral("3 GiB"));
    chart.metric = StatisticsArchiveMetric::fan;
    EXPECT_EQ(chart.formatValue(1234.56), QStringLiteral("1,234.6 RPM"));
    chart.metric = StatisticsArchiveMetric::cpu;
    // The order here differs from an aggregate's: after mean, minimum and maximum come seconds,
    // then source, then samples. So 300 is the coverage and 150 the sample count.
    const StatisticsArchiveChartBin bin{QStringLiteral("x"),
                                        QDateTime(QDate(2025, 3, 1), QTime(14, 5), QTimeZone::utc()),
                                        12.5,
                                        1,
                                        99,
                                        300,
                                        std::nullopt,
                                        150};
    EXPECT_EQ(chart.intervalCopyText(bin),
              QStringLiteral("2025-03-01T14:05:00Z\tSystem\tMean: 12.5%\tMin: 1.0%\tMax: 99.0%\tSamples: "
                             "150\tCoverage: 300.0 s"));
    StatisticsArchiveChartBin half = bin;
    // Coverage is written without digit grouping, unlike the fan speed above, which reads 1,234.6.
    half.seconds = 1499.5;
    EXPECT_TRUE(chart.intervalCopyText(half).endsWith(QStringLiteral("Coverage: 1499.5 s")));
}

} // namespace
} // namespace talvorn
