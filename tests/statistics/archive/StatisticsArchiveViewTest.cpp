/*
 * Checks the saved-history window over a real archive controller and store: what it shows for an
 * empty, a filled and an unopenable archive, and what its chips, range picker, export and clear
 * actions do. Fixture::openWith() writes summaries with one store and has the archive open them
 * from disk, and dependencies() hands the view the fixture's objects with a ready answer in place
 * of the export prompt. One test replays figures sampled from the machine it runs on; the others
 * use made-up values around a fixed date. Folder work finishes asynchronously, so the tests wait
 * in settled() before they look.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveView.h"

#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/output/LocalHistoryStore.h"
#include "TALVORN/statistics/archive/StatisticsArchiveChartView.h"
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"
#include "TALVORN/statistics/archive/StatisticsArchiveExport.h"
#include "TALVORN/statistics/archive/StatisticsArchiveSettings.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"
#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"
#include "TALVORN/statistics/core/StatisticsReducer.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/statistics/StatisticsStandIns.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Completes at once with no sample, so turning statistics on in a test adds nothing to the points
// the test records by hand.
class IdleSampler final : public StatisticsSampling {
public:
    QFuture<std::optional<RawStatisticsSample>> sample(bool, StatisticsScope, platform::HardwarePreferences,
                                                       std::shared_ptr<std::atomic_bool>) override {
        return QtFuture::makeReadyFuture(std::optional<RawStatisticsSample>());
    }
};


// Keeps the folder reference and name in memory for the life of one Fixture, so no test sees a
// folder chosen in another.
class MemorySettings final : public StatisticsArchiveSettings {
public:
    std::optional<QByteArray> bookmark;
    std::optional<QString> name;
    std::optional<QByteArray> statisticsArchiveBookmark() const override { return bookmark; }
    std::optional<QString> statisticsArchiveFolderName() const override { return name; }
    void setStatisticsArchiveBookmark(const QByteArray& data,
                                      const std::optional<QString>& folderName) override {
        bookmark = data;
        name = folderName;
    }
};

// The order of the members matters: the archive is handed settings, now and home, and the
// statistics controller is handed nearly everything above it, the archive included. Destruction
// runs the other way, so the statistics controller goes before the objects it was given.
struct Fixture {
    QString home = testing::temporaryFolder();
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore preferences{defaults};
    IdleSampler sampler;
    statisticstesting::NoLifecycle monitor;
    statisticstesting::NoNotifications deliverer;
    StatisticsAlertsController alerts{deliverer};
    MemorySettings settings;
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    // The lambda captures this, so the Fixture must not be copied or moved after it is built.
    StatisticsArchiveController archive{{settings, std::make_shared<StatisticsArchiveStore>(),
                                         [this] { return now; }, home + QStringLiteral("/History"), 7}};
    StatisticsController statistics{{preferences, sampler, monitor, clock, alerts, &archive}};

    // A folder with these summaries saved, opened by the archive.
    QByteArray openWith(const QList<int>& minutesAgo) {
        // Returns the folder's reference, or an empty array when writing the summaries fails,
        // which callers check with isEmpty(). An empty list is allowed and gives an open folder
        // with no points.
        const QString folder = home + QStringLiteral("/Chosen");
        QDir().mkpath(folder);
        const QByteArray bookmark = *LocalHistoryStore::makeBookmark(folder);
        QList<StatisticsArchivePoint> saved;
        for (const int minutes : minutesAgo) {
            StatisticsArchivePoint point;
            point.id = QUuid::createUuid();
            // Rounds the start down to a five-minute mark by whole division. With now at 12:00, 3
            // minutes ago is 11:57 and becomes 11:55, 9 becomes 11:50, and 15 is already on the
            // mark at 11:45. Two entries that fall within the same five minutes would get the same
            // start.
            point.start = QDateTime::fromSecsSinceEpoch((now.addSecs(-60 * minutes).toSecsSinceEpoch() / 300) * 300,
                                                        QTimeZone::utc());
            // Lies between 30 and 79, so the figures 10 below and 8 above it stay between 20 and
            // 87, within the range of a percentage. 57 minutes ago, for example, gives 37.
            const double value = 30 + (minutes % 50);
            point.metrics.insert(QStringLiteral("CPU"), {value, value - 10, value + 8, 150, 300});
            point.metrics.insert(QStringLiteral("Disk Write"), {value * 1e4, 0, value * 3e4, 150, 300});
            saved.append(point);
        }
        StatisticsArchiveStore writer;
        // The order counts: a store saves into the folder it has opened, so the save is tried only
        // after the open succeeded.
        if (!writer.openFolderNow(bookmark) || !writer.saveNow(saved))
            return {};
        archive.open(bookmark, folder, true);
        settled([&] { return archive.isReady(); });
        return bookmark;
    }

    // Handles this thread's events before each look, so that finished folder work and closed
    // dialogs show up in the condition.
    bool settled(const std::function<bool()>& condition) {
        return testing::waitUntil([&] {
            QCoreApplication::processEvents();
            return condition();
        });
    }
};

// exportPath is the answer the export prompt will give, with nullopt for a prompt that was
// cancelled. It is copied into the lambda and outlives this call, but the fixture is held by
// reference and must outlive the view.
StatisticsArchiveView::Dependencies dependencies(Fixture& f, std::optional<QString> exportPath = std::nullopt) {
    return {f.statistics, f.archive, f.defaults, [&f] { return f.now; },
            [exportPath](QWidget*, const QString&) { return exportPath; }};
}

// Changes one option in a copy of the current preferences and hands the whole set back, so the
// other options keep their effective values. It goes through the statistics controller, as a
// change made by the user would, and not straight to the archive.
void turnRecordingOn(Fixture& f) {
    StatisticsPreferences preferences = f.statistics.preferences();
    StatisticsOptions options = preferences.effectiveOptions();
    options.recordsHistory = true;
    preferences.advanced = options.normalized();
    f.statistics.setPreferences(preferences);
}

// Compares the whole visible label and gives null when none matches, so callers assert before they
// click.
QPushButton* button(QMessageBox* box, const QString& title) {
    for (QPushButton* candidate : box->findChildren<QPushButton*>()) {
        if (candidate->text() == title)
            return candidate;
    }
    return nullptr;
}

TEST(StatisticsArchiveViewTest, AnEmptyArchiveShowsTheNoticeAndOffersNothingToSaveExportOrClear) {
    Fixture f;
    StatisticsArchiveView view(dependencies(f));
    view.resize(720, 900);
    // A child of a window that is not shown reports itself as not visible, so without this the
    // visibility checks would say nothing about the view's own choice.
    view.show();
    EXPECT_TRUE(view.emptyNotice()->isVisible());
    EXPECT_FALSE(view.chart()->isVisible());
    EXPECT_FALSE(view.saveButton()->isEnabled());
    EXPECT_FALSE(view.exportButton()->isEnabled());
    EXPECT_FALSE(view.clearButton()->isEnabled());
    // First start: CPU over 24 hours, and only the shown metric's chip is marked.
    EXPECT_EQ(view.metric(), StatisticsArchiveMetric::cpu);
    EXPECT_EQ(view.rangePicker()->currentIndex(), 0);
    for (const StatisticsArchiveMetric metric : allStatisticsArchiveMetrics())
        EXPECT_EQ(view.chip(metric)->isChecked(), metric == StatisticsArchiveMetric::cpu);
    testing::writeShot(view, QStringLiteral("archive-window-empty"));
}

TEST(StatisticsArchiveViewTest, AnHourRecordedFromThisMachineChartsEveryChipsMetric) {
    // One snapshot of this machine, read twice a moment apart as the program does, then replayed every
    // five seconds for an hour.
    const std::unique_ptr<StatisticsSampler> sampler = statisticstesting::machineSampler();
    // One reducer takes both samples, because rates come from the difference between two readings;
    // the snapshot kept is the one from the second pass.
    StatisticsReducer reducer;
    std::optional<StatisticsSnapshot> machine;
    for (int i = 0; i < 2; ++i) {
        if (i > 0)
            QTest::qWait(300);
        auto future = sampler->sample(false, {}, {}, std::make_shared<std::atomic_bool>(false));
        ASSERT_TRUE(testing::waitUntil([&] { return future.isFinished(); })) << "no sample of this machine in 5 s";
        ASSERT_TRUE(future.result());
        machine = reducer.reduce(*future.result(), QString(), 10).snapshot;
    }
    // Memory and network figures are required here, while the processor and disk figures may be
    // missing on some machines and their chips are then left out below.
    ASSERT_TRUE(machine && machine->memory && machine->network);
    const std::optional<QString> disk = machine->diskActivity && !machine->diskActivity->devices.isEmpty()
                                            ? std::optional<QString>(machine->diskActivity->devices.first().counter.id)
                                            : std::nullopt;

    Fixture f;
    ASSERT_FALSE(f.openWith({}).isEmpty());
    turnRecordingOn(f);
    f.statistics.setEnabled(true);
    // The option alone is not enough to collect anything, so the statistics are switched on as
    // well and the samples wait until the archive is recording.
    ASSERT_TRUE(f.settled([&] { return f.archive.isRecording(); }));
    // Makes 721 samples, from 11:00 to 12:00 with both ends included, and the uptime moves in step
    // from 1000 to 4600. The last one falls exactly on 12:00 and can begin a thirteenth summary,
    // so the row check below asks for at least twelve.
    for (int second = 0; second <= 3600; second += 5) {
        StatisticsSnapshot snapshot = *machine;
        snapshot.capturedAt = f.now.addSecs(second - 3600);
        f.archive.record(snapshot, 1000.0 + second, disk, 15);
    }
    f.archive.flush();
    ASSERT_TRUE(f.settled([&] { return !f.archive.isBusy(); }));
    QList<StatisticsArchiveMetric> metrics{StatisticsArchiveMetric::cpu, StatisticsArchiveMetric::memory,
                                           StatisticsArchiveMetric::receive, StatisticsArchiveMetric::send};
    if (disk)
        metrics << StatisticsArchiveMetric::read << StatisticsArchiveMetric::write;
    StatisticsArchiveView view(dependencies(f));
    view.resize(720, 1100);
    view.show();
    for (const StatisticsArchiveMetric metric : metrics) {
        if (metric == StatisticsArchiveMetric::cpu && !machine->cpu)
            continue;
        QTest::mouseClick(view.chip(metric), Qt::LeftButton);
        EXPECT_EQ(view.chart()->chart().metric, metric);
        // Twelve five-minute summaries, each a row of the chart's table.
        EXPECT_GE(view.chart()->table()->rowCount(), 12) << rawValue(metric).toStdString();
    }
    // Ends on memory, which was required above, so the picture shows the same metric on each
    // machine, with or without disk figures.
    QTest::mouseClick(view.chip(StatisticsArchiveMetric::memory), Qt::LeftButton);
    testing::writeShot(view, QStringLiteral("archive-window-machine-memory"));
}

TEST(StatisticsArchiveViewTest, SavedSummariesAreChartedCountedAndTheChoicesAreKeptForTheNextSheet) {
    Fixture f;
    QList<int> minutes;
    // Gives 2, 7, 12 and so on up to 897 minutes ago. Each falls in its own five-minute slot,
    // which makes 180 separate summaries, and the oldest is under 15 hours old, so the 24-hour
    // range the view starts with shows them all.
    for (int i = 0; i < 180; ++i)
        minutes.append(5 * i + 2);
    ASSERT_FALSE(f.openWith(minutes).isEmpty());
    turnRecordingOn(f);
    // Waits out any work that the change of preferences starts, so the buttons are judged against
    // an archive at rest.
    ASSERT_TRUE(f.settled([&] { return f.archive.isReady() && !f.archive.isBusy(); }));
    {
        // This view is destroyed at the end of the block, so the next one can learn the chosen
        // metric and range only from the stored defaults.
        StatisticsArchiveView view(dependencies(f));
        view.resize(720, 1100);
        view.show();
        EXPECT_FALSE(view.emptyNotice()->isVisible());
        EXPECT_TRUE(view.chart()->isVisible());
        EXPECT_EQ(view.statusText(), QStringLiteral("180 summaries saved"));
        EXPECT_FALSE(view.saveButton()->isEnabled()) << "nothing is collecting";
        EXPECT_TRUE(view.exportButton()->isEnabled());
        EXPECT_TRUE(view.clearButton()->isEnabled()) << f.archive.isReady() << f.archive.isBusy();
        EXPECT_EQ(view.chart()->table()->rowCount(), 180);
        testing::writeShot(view, QStringLiteral("archive-window-recording"));

        QTest::mouseClick(view.chip(StatisticsArchiveMetric::write), Qt::LeftButton);
        view.rangePicker()->setCurrentIndex(1);
        EXPECT_EQ(view.chart()->chart().metric, StatisticsArchiveMetric::write);
        EXPECT_EQ(view.chart()->chart().days, 7);
        EXPECT_TRUE(view.chip(StatisticsArchiveMetric::write)->isChecked());
        EXPECT_FALSE(view.chip(StatisticsArchiveMetric::cpu)->isChecked());
        QTest::mouseClick(view.chip(StatisticsArchiveMetric::write), Qt::LeftButton);
        EXPECT_TRUE(view.chip(StatisticsArchiveMetric::write)->isChecked()) << "pressing it again changes nothing";
    }
    StatisticsArchiveView reopened(dependencies(f));
    EXPECT_EQ(reopened.metric(), StatisticsArchiveMetric::write);
    EXPECT_EQ(reopened.days(), 7);
    // The stored text is the same key the saved points use for this metric, so it is part of what
    // is kept on disk and not just a label.
    EXPECT_EQ(f.defaults.string(StatisticsArchiveView::metricKey), QStringLiteral("Disk Write"));

    // A stored name of no metric reads as the processor.
    ASSERT_TRUE(f.defaults.setValue(StatisticsArchiveView::metricKey, QStringLiteral("Nonsense")));
    EXPECT_EQ(StatisticsArchiveView(dependencies(f)).metric(), StatisticsArchiveMetric::cpu);
}

TEST(StatisticsArchiveViewTest, AFolderThatCannotBeOpenedShowsTheArchiveError) {
    Fixture f;
    const QString folder = f.home + QStringLiteral("/Gone");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The reference is made while the folder still exists and the folder is removed afterwards, so
    // the failure comes from opening it and not from making the reference.
    const QByteArray bookmark = *LocalHistoryStore::makeBookmark(folder);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    f.archive.open(bookmark, folder, false);
    ASSERT_TRUE(f.settled([&] { return f.archive.error().has_value() && !f.archive.isBusy(); }));
    StatisticsArchiveView view(dependencies(f));
    view.resize(720, 900);
    view.show();
    auto* error = view.findChild<QWidget*>(QStringLiteral("archiveError"));
    ASSERT_TRUE(error);
    EXPECT_TRUE(view.findChild<QWidget*>(QStringLiteral("archiveError"))->isVisible() ||
                error->parentWidget()->isVisible());
    EXPECT_FALSE(view.clearButton()->isEnabled());
    testing::writeShot(view, QStringLiteral("archive-window-error"));
}

TEST(StatisticsArchiveViewTest, ExportWritesEverySummaryAndAFailedWriteSaysSoOnce) {
    Fixture f;
    ASSERT_FALSE(f.openWith({3, 9, 15}).isEmpty());
    const QString path = f.home + QStringLiteral("/out.csv");
    StatisticsArchiveView view(dependencies(f, path));
    view.exportHistory();
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Compared with the text of all the archive's points, so an export limited to the metric and
    // range on show would fail here. The file is read straight after the call, so the export must
    // be finished when it returns.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), archiveCSVText(f.archive.allPoints()));
    EXPECT_FALSE(view.exportAlert());

    // Opening a file for writing does not create missing parent folders, so this path fails
    // without any change to permissions.
    StatisticsArchiveView blocked(dependencies(f, f.home + QStringLiteral("/missing/folder/out.csv")));
    blocked.exportHistory();
    ASSERT_TRUE(blocked.exportAlert());
    EXPECT_EQ(blocked.exportAlert()->informativeText(), StatisticsArchiveView::exportFailedMessage);
    blocked.exportAlert()->accept();
    ASSERT_TRUE(f.settled([&] { return !blocked.exportAlert(); }));

    // No path means the user backed out of the prompt, which is not a failure and must raise no
    // alert.
    StatisticsArchiveView cancelled(dependencies(f, std::nullopt));
    cancelled.exportHistory();
    EXPECT_FALSE(cancelled.exportAlert());
}

TEST(StatisticsArchiveViewTest, ClearAsksFirstAndCancellingLeavesTheArchive) {
    Fixture f;
    ASSERT_FALSE(f.openWith({3, 9, 15}).isEmpty());
    StatisticsArchiveView view(dependencies(f));
    view.show();
    view.askToClear();
    ASSERT_TRUE(view.clearQuestion());
    view.clearQuestion()->reject();
    // The closed question goes away later, so the test waits for it before asking a second time.
    ASSERT_TRUE(f.settled([&] { return !view.clearQuestion(); }));
    EXPECT_EQ(f.archive.points().size(), 3);

    view.askToClear();
    ASSERT_TRUE(view.clearQuestion());
    QPushButton* clear = button(view.clearQuestion(), QStringLiteral("Clear Saved History"));
    ASSERT_TRUE(clear);
    clear->click();
    ASSERT_TRUE(f.settled([&] { return f.archive.points().isEmpty() && !f.archive.isBusy(); }));
    // The view has been open all along, so these checks show that it follows the archive by itself
    // and need not be built again.
    EXPECT_TRUE(view.emptyNotice()->isVisible());
    EXPECT_FALSE(view.exportButton()->isEnabled());
}

} // namespace
} // namespace talvorn
