/*
 * The chart widget is driven through its public calls and its table, and the tests check that
 * table, legend, source picker, details and copied text agree. A fixture supplies a fixed clock
 * and a copy callback that collects text in a list, so the system clipboard plays no part. Most
 * tests feed points through show, act on the view and then compare it with the chart it holds.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveChartView.h"

#include "tests/support/TestSupport.h"

#include <QTableWidget>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());

// Makes a five-minute point with a CPU and a receive value but no GPU value. The start is rounded
// down to a multiple of 300 seconds, so 3 minutes before noon, 11:57, becomes 11:55.
StatisticsArchivePoint point(int minutesAgo, double mean, const std::optional<QString>& network = std::nullopt) {
    StatisticsArchivePoint result;
    result.id = QUuid::createUuid();
    result.start = QDateTime::fromSecsSinceEpoch((now.addSecs(-60 * minutesAgo).toSecsSinceEpoch() / 300) * 300,
                                                 QTimeZone::utc());
    result.metrics.insert(QStringLiteral("CPU"), {mean, mean - 5, mean + 5, 150, 300});
    result.metrics.insert(QStringLiteral("Network Receive"), {mean * 1000, mean * 900, mean * 1100, 150, 300});
    result.network = network;
    return result;
}

// The copy callback captures this, so a fixture must stay where it was built. The list is declared
// before the view, which makes it outlive the view.
struct Fixture {
    QStringList copied;
    StatisticsArchiveChartView view{{[] { return now; }, [this](const QString& text) { copied.append(text); }}};

    void show(const QList<StatisticsArchivePoint>& points, StatisticsArchiveMetric metric, int days = 1) {
        view.setInputs({points, metric, days, ByteUnitBase::binary, false, false});
    }
    int visibleRows() const {
        int rows = 0;
        for (int row = 0; row < view.table()->rowCount(); ++row)
            rows += view.table()->isRowHidden(row) ? 0 : 1;
        return rows;
    }
};

TEST(StatisticsArchiveChartViewTest, NoMeasurementsShowTheNoteAnEmptyTableAndNoDetails) {
    Fixture f;
    // The point lies in the range but has no GPU value, so the chart has input and still nothing
    // to show.
    f.show({point(10, 40)}, StatisticsArchiveMetric::gpu);
    EXPECT_EQ(f.view.rangeText(), StatisticsArchiveChartView::noMeasurementsText);
    EXPECT_EQ(f.visibleRows(), 0);
    EXPECT_TRUE(f.view.plotAccessibleValue().startsWith(QStringLiteral("0 ")));
    EXPECT_FALSE(f.view.detailsShown());
    f.view.copySelection();
    EXPECT_TRUE(f.copied.isEmpty());
    EXPECT_TRUE(f.view.captionText().contains(QStringLiteral("Chart resolution: 5 minutes.")));
}

// The legend counts every source in the range, whatever the picker shows: one or five sources have none.
TEST(StatisticsArchiveChartViewTest, TheLegendShowsForTwoToFourSources) {
    for (const int sources : {1, 2, 4, 5}) {
        Fixture f;
        QList<StatisticsArchivePoint> points;
        for (int i = 0; i < sources; ++i)
            points.append(point(10 + i, 40, QStringLiteral("%1:eth%1").arg(i)));
        f.show(points, StatisticsArchiveMetric::receive);
        EXPECT_EQ(f.view.legendShown(), sources >= 2 && sources <= 4) << sources;
        // The picker has one entry for each source and one more for all of them.
        EXPECT_EQ(f.view.sourceChoices().size(), sources + 1);
        EXPECT_EQ(f.view.sourceChoices().front(), QStringLiteral("All recorded sources"));
    }
}

TEST(StatisticsArchiveChartViewTest, ASourceFiltersTheTableAndAnotherMetricReturnsToAllSources) {
    Fixture f;
    // One point is from wlan0 and two have no network, so choosing wlan0 leaves one row of three.
    const QList<StatisticsArchivePoint> points{point(10, 40, QStringLiteral("2:wlan0")), point(20, 50),
                                               point(30, 60)};
    f.show(points, StatisticsArchiveMetric::receive);
    EXPECT_EQ(f.view.table()->rowCount(), 3);
    f.view.chooseSource(QStringLiteral("source:2:wlan0"));
    EXPECT_EQ(f.view.table()->rowCount(), 1);
    EXPECT_EQ(f.view.table()->item(0, 3)->text(), QStringLiteral("2:wlan0"));
    EXPECT_EQ(f.view.sourceChoices().at(f.view.sourceIndex()), QStringLiteral("2:wlan0"));

    // A shorter range without that source keeps the choice and says it has nothing.
    f.show({point(10, 40), point(20, 50)}, StatisticsArchiveMetric::receive);
    // The choice is kept under a placeholder label rather than dropped, so the table stays empty
    // although the two remaining points have receive values.
    EXPECT_EQ(f.view.sourceChoices().at(f.view.sourceIndex()), QStringLiteral("Selected source (no measurements)"));
    EXPECT_EQ(f.view.table()->rowCount(), 0);
    EXPECT_EQ(f.view.rangeText(), StatisticsArchiveChartView::noMeasurementsText);

    // These points include wlan0 again, so it is the change of metric that resets the choice, not
    // a lack of data.
    f.show(points, StatisticsArchiveMetric::cpu);
    EXPECT_EQ(f.view.sourceIndex(), 0);
    EXPECT_TRUE(f.view.chart().selectedSource.isEmpty());
}

TEST(StatisticsArchiveChartViewTest, ASelectedRowShowsItsDetailsAndCopyCopiesExactlyThatRow) {
    Fixture f;
    f.show({point(10, 40), point(20, 50), point(30, 60)}, StatisticsArchiveMetric::cpu);
    // The range runs from the lowest minimum to the highest maximum, 40 - 5 to 60 + 5, and not
    // between the means.
    EXPECT_EQ(f.view.rangeText(), QStringLiteral("Range  35.0% – 65.0%"));
    // The middle row has the mean of 50 whether the table lists newest or oldest first.
    f.view.table()->selectRow(1);
    ASSERT_TRUE(f.view.detailsShown());
    const std::optional<StatisticsArchiveChartBin> selected = f.view.chart().selectedBin(now);
    ASSERT_TRUE(selected.has_value());
    // The first column carries the bin's id as user data, which ties a row to its bin.
    EXPECT_EQ(selected->id, f.view.table()->item(1, 0)->data(Qt::UserRole).toString());
    EXPECT_EQ(f.view.detailsLines().at(1), QStringLiteral("Mean 50.0% · Minimum 45.0% · Maximum 55.0%"));
    f.view.show();
    f.view.table()->setFocus();
    QTest::keyClick(f.view.table(), Qt::Key_C, Qt::ControlModifier);
    ASSERT_EQ(f.copied.size(), 1);
    EXPECT_EQ(f.copied.front(), f.view.chart().intervalCopyText(*selected));

    // Pointing at the chart replaces the row selection; Clear Selection removes both.
    f.view.pointAt(now.addSecs(-30 * 60));
    EXPECT_TRUE(f.view.table()->selectedItems().isEmpty());
    EXPECT_TRUE(f.view.detailsShown());
    f.view.clearSelection();
    EXPECT_FALSE(f.view.detailsShown());
    EXPECT_TRUE(f.view.table()->selectedItems().isEmpty());
    f.view.copySelection();
    EXPECT_EQ(f.copied.size(), 1) << "nothing selected copies nothing";
}

TEST(StatisticsArchiveChartViewTest, WritesTheChartShot) {
    Fixture f;
    QList<StatisticsArchivePoint> points;
    // The starts are five minutes apart, so each point has its own slot, and 200 of them reach
    // back about 16 hours 40 minutes, within the default day. The newest 120 are wlan0 and the
    // older 80 eth0, and two sources are enough for the legend.
    for (int i = 0; i < 200; ++i)
        points.append(point(5 * i + 3, 30 + 20 * std::sin(i / 9.0), i < 120 ? std::optional(QStringLiteral("2:wlan0"))
                                                                             : std::optional(QStringLiteral("3:eth0"))));
    f.show(points, StatisticsArchiveMetric::receive);
    f.view.table()->selectRow(3);
    f.view.setShowsIntervals(true);
    f.view.resize(640, 760);
    f.view.show();
    EXPECT_TRUE(f.view.legendShown());
    testing::writeShot(f.view, QStringLiteral("archive-chart"));
}

} // namespace
} // namespace talvorn
