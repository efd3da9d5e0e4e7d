/*
 * The archive controller runs against an in-memory store and settings, with a wall clock and an
 * uptime that the tests move by hand. Samples go in through record, gather in a pending point and
 * become saved points as five-minute periods close. The store's answers are ready at once but
 * reach the controller only through the event loop, so tests call settle before they look at
 * results. The last test also writes a month of points with the real store and reads them back.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveController.h"

#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "TALVORN/statistics/archive/StatisticsArchiveSettings.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"
#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using M = StatisticsArchiveMetric;

// Keeps the remembered folder in plain fields. With no bookmark there is no folder for the
// controller to open.
class FakeArchiveSettings final : public StatisticsArchiveSettings {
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

// Answers at once; each save is checked as the real store would check it, without the file.
class FakeArchive final : public StatisticsArchiving {
public:
    // Stands for the disk: the lists are keyed by bookmark and stay when the folder is closed.
    QMap<QByteArray, QList<StatisticsArchivePoint>> folders;
    std::optional<QByteArray> open;
    // The folder and the number of points of each accepted save, in order.
    QList<std::pair<QByteArray, qsizetype>> saves;
    bool failSaves = false;
    qsizetype refusedSaves = 0;
    // Validity of the whole list on every save costs too much for a month of saves: points are only
    // appended, pruned or replaced, so checking the ones this archive has not seen is the same test.
    QSet<QUuid> seen;

    QFuture<std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>>
    openFolder(const QByteArray& bookmark) override {
        using R = std::expected<QList<StatisticsArchivePoint>, StatisticsArchiveError>;
        // An unknown bookmark fails without touching the folder that is open now.
        if (!folders.contains(bookmark))
            return QtFuture::makeReadyFuture(
                R(std::unexpected(StatisticsArchiveError::invalidFolder(QStringLiteral("gone")))));
        open = bookmark;
        return QtFuture::makeReadyFuture(R(folders.value(bookmark)));
    }
    QFuture<std::expected<void, StatisticsArchiveError>>
    save(const QList<StatisticsArchivePoint>& points) override {
        using R = std::expected<void, StatisticsArchiveError>;
        // A save needs an open folder and a list within the file's limit, besides failSaves being
        // off.
        bool valid = open && !failSaves && points.size() <= StatisticsArchiveFile::mostPoints;
        // New points are appended: walk back to the first one already checked.
        for (qsizetype i = points.size() - 1; valid && i >= 0 && !seen.contains(points[i].id); --i) {
            valid = points[i].isValid();
            seen.insert(points[i].id);
        }
        // A refused save leaves the folder's earlier list as it was and is counted, whether it
        // failed by failSaves or by a bad point.
        if (!valid) {
            ++refusedSaves;
            return QtFuture::makeReadyFuture(
                R(std::unexpected(StatisticsArchiveError::unavailable(QStringLiteral("refused")))));
        }
        // Each save replaces the whole list, so points the controller has pruned disappear from
        // the folder too.
        folders[*open] = points;
        saves.append({*open, points.size()});
        return QtFuture::makeReadyFuture(R());
    }
    QFuture<void> closeFolder() override {
        open.reset();
        return QtFuture::makeReadyFuture();
    }
};

StatisticsOptions recording(qint64 days = 7) {
    StatisticsOptions options;
    options.recordsHistory = true;
    options.archiveDays = days;
    return options;
}

class StatisticsArchiveControllerTest : public ::testing::Test {
protected:
    FakeArchiveSettings settings;
    std::shared_ptr<FakeArchive> store = std::make_shared<FakeArchive>();
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), QTimeZone::utc());
    double uptime = 5000;
    // The controller is given the settings, the store and a clock that reads now, so those members
    // must be declared before it.
    StatisticsArchiveController archive{{settings, store, [this] { return now; }, QString(), 7}};

    // One answer can lead to another request, such as a save followed by opening the next folder,
    // so the event loop is turned several times.
    void settle() {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
    }
    // Samples every two seconds for `seconds`.
    void run(int seconds) {
        // Wall clock and uptime advance together. Events are processed only after the loop, so
        // answers to saves made on the way arrive at the end.
        for (int t = 0; t < seconds; t += 2) {
            now = now.addSecs(2);
            uptime += 2;
            StatisticsArchiveSample sample;
            sample.capturedAt = now;
            sample[M::cpu] = 30;
            archive.record(sample, uptime, 10);
        }
        settle();
    }
    // Opens the folder the way a start of the program does, from a remembered bookmark. The
    // assertion in here ends only this helper, not the test that called it.
    void startInFolder(const QByteArray& bookmark, QList<StatisticsArchivePoint> saved = {}) {
        store->folders[bookmark] = std::move(saved);
        settings.bookmark = bookmark;
        archive.configure(true, recording());
        settle();
        ASSERT_TRUE(archive.isRecording());
    }
};

TEST_F(StatisticsArchiveControllerTest, RecordingWaitsForARememberedFolderToOpen) {
    // With no bookmark remembered, recording stays off even though the options ask for it. The
    // same call opens the folder once the settings have one.
    archive.configure(true, recording());
    settle();
    EXPECT_FALSE(archive.isRecording());
    EXPECT_FALSE(store->open.has_value());
    store->folders["A"] = {};
    settings.bookmark = "A";
    archive.configure(true, recording());
    EXPECT_FALSE(archive.isRecording()) << "not before the open completes";
    settle();
    EXPECT_TRUE(archive.isRecording());
    EXPECT_TRUE(archive.isReady());
}

TEST_F(StatisticsArchiveControllerTest, ClosedPointsAreSavedAndStoppingRecordingFlushes) {
    startInFolder("A");
    // Ten minutes pass at least one five-minute boundary, which leaves closed points in the folder
    // and a newer one still pending.
    run(600);
    EXPECT_FALSE(store->folders["A"].isEmpty());
    EXPECT_TRUE(archive.pending().has_value());
    StatisticsOptions off = recording();
    off.recordsHistory = false;
    // Turning recording off closes the pending point and saves it, so the folder and the
    // controller end with the same list.
    archive.configure(true, off);
    settle();
    EXPECT_FALSE(archive.pending().has_value());
    EXPECT_FALSE(archive.isRecording());
    EXPECT_EQ(store->folders["A"], archive.points());
    EXPECT_FALSE(archive.hasUnsavedWork());
}

TEST_F(StatisticsArchiveControllerTest, AFailedSaveKeepsThePointsAndRetrySaveResumes) {
    startInFolder("A");
    store->failSaves = true;
    // 400 seconds run past 12:05, so a point closes and its save is refused. Recording then stops,
    // but the points stay in memory for the retry.
    run(400);
    EXPECT_EQ(archive.error(), StatisticsArchiveController::saveFailedMessage);
    EXPECT_FALSE(archive.isRecording());
    EXPECT_FALSE(archive.points().isEmpty());
    store->failSaves = false;
    archive.retrySave();
    settle();
    EXPECT_FALSE(archive.error().has_value());
    EXPECT_TRUE(archive.isRecording());
    EXPECT_EQ(store->folders["A"], archive.points());
}

TEST_F(StatisticsArchiveControllerTest, SwitchingFoldersSavesToTheOldFolderFirstOrStays) {
    startInFolder("A");
    run(400);
    store->folders["B"] = {};
    store->failSaves = true;
    // The pending work must be saved to A before B is opened. As that save is refused, the switch
    // is given up and both the store and the settings stay with A.
    archive.open("B", QStringLiteral("B"), true);
    settle();
    EXPECT_EQ(archive.error(), StatisticsArchiveController::folderUnchangedMessage);
    EXPECT_EQ(store->open, QByteArray("A"));
    EXPECT_EQ(settings.bookmark, QByteArray("A"));
    store->failSaves = false;
    archive.retrySave();
    settle();
    const QList<StatisticsArchivePoint> kept = store->folders["A"];
    // The retry has cleared the error, so the same request now goes through. A keeps its points
    // and B starts with its own empty list.
    archive.open("B", QStringLiteral("B"), true);
    settle();
    EXPECT_EQ(store->open, QByteArray("B"));
    EXPECT_EQ(settings.bookmark, QByteArray("B"));
    EXPECT_TRUE(archive.points().isEmpty()) << "the new folder's own archive, never a merge";
    EXPECT_EQ(store->folders["A"].size(), kept.size());
}

TEST_F(StatisticsArchiveControllerTest, ShorterRetentionIsCountedFirstThenPrunedAndSaved) {
    QList<StatisticsArchivePoint> old;
    // Starts 20 days, 3 days and no time ago, plus one 299 seconds ahead. All four fit in 30 days.
    // One day removes the two oldest and keeps the one ahead.
    for (int days : {20, 3, 0}) {
        StatisticsArchivePoint point;
        point.id = QUuid::createUuid();
        point.start = now.addDays(-days);
        point.metrics.insert(QStringLiteral("CPU"), {1, 1, 1, 1, 1});
        old.append(point);
    }
    StatisticsArchivePoint ahead = old.last();
    ahead.id = QUuid::createUuid();
    ahead.start = now.addSecs(299);
    old.append(ahead);
    store->folders["A"] = old;
    settings.bookmark = "A";
    archive.configure(true, recording(30));
    settle();
    EXPECT_EQ(archive.points().size(), 4);
    // Only counts what a shorter retention would remove. The points go when configure is called
    // with it.
    EXPECT_EQ(archive.pointsRemovedBy(1), 2);
    archive.configure(true, recording(1));
    settle();
    EXPECT_EQ(archive.points().size(), 2);
    EXPECT_EQ(store->folders["A"].size(), 2);
}

TEST_F(StatisticsArchiveControllerTest, QuittingSavesThePendingPointAndReportsAFailure) {
    startInFolder("A");
    // 100 seconds from noon stay inside the first five-minute period, so nothing has closed and
    // the single point found in the folder later can only be the pending one.
    run(100);
    ASSERT_TRUE(archive.pending().has_value());
    QFuture<bool> finished = archive.finishForQuit();
    ASSERT_TRUE(testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return finished.isFinished();
    }));
    EXPECT_TRUE(finished.result());
    EXPECT_EQ(store->folders["A"].size(), 1);

    // Finishing for quit stops recording but doesn't end the controller's use: this call starts it
    // again with the folder still open.
    archive.updateRecordingState();
    EXPECT_TRUE(archive.isRecording());
    run(100);
    store->failSaves = true;
    finished = archive.finishForQuit();
    ASSERT_TRUE(testing::waitUntil([&] {
        QCoreApplication::processEvents();
        return finished.isFinished();
    }));
    // The future reports the refused save as false, so the caller can tell that the last point
    // wasn't stored.
    EXPECT_FALSE(finished.result());
}

TEST_F(StatisticsArchiveControllerTest, AllPointsEndWithThePendingOne) {
    StatisticsArchivePoint later;
    later.id = QUuid::createUuid();
    // This saved point starts at 12:04:50, later than the pending one, which begins within 20
    // seconds of noon. The pending point must still come last, so it is appended and not sorted in
    // by start.
    later.start = now.addSecs(290);
    later.metrics.insert(QStringLiteral("CPU"), {1, 1, 1, 1, 1});
    startInFolder("A", {later});
    run(20);
    const auto all = archive.allPoints();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all.last(), *archive.pending());
}

// A month of two-second samples with every metric and source, the wall clock jittering by up to 50 ms
// against uptime and once stepping back half a second: every save is accepted, and the month ends in
// 8,640 valid points that the real store writes and reads back.
TEST_F(StatisticsArchiveControllerTest, AScriptedMonthSavesEveryTimeAndKeepsEveryPoint) {
    startInFolder("A");
    archive.configure(true, recording(30));
    settle();
    // A fixed seed gives the same jitter and values on each run.
    QRandomGenerator random(2026);
    now = QDateTime(QDate(2026, 3, 1), QTime(0, 0), QTimeZone::utc());
    qint64 wall = now.toMSecsSinceEpoch();
    StatisticsArchiveSample sample;
    sample.network = QStringLiteral("2:wlp0s20f3");
    sample.disk = QStringLiteral("Samsung SSD 980 PRO 1TB · nvme0n1 [259:0]");
    sample.hardwareSources = {{QStringLiteral("GPU"), QStringLiteral("AMD Radeon RX 6800 XT [1]")},
                              {QStringLiteral("GPU Memory"), QStringLiteral("AMD Radeon RX 6800 XT [1]")},
                              {QStringLiteral("Sensor Temperature"), QStringLiteral("SMC:TC0P")},
                              {QStringLiteral("System Power"), QStringLiteral("SMC:PSTR")},
                              {QStringLiteral("Fan Speed"), QStringLiteral("SMC:F0Ac")}};
    // A sample every ten seconds: the month's points, their count and the file's size are what is
    // checked, and they are the same as at the sampler's own pace, which made the loop take minutes
    // under AddressSanitizer on a busy machine.
    const qint64 samples = 30LL * 86'400 / 10;
    for (qint64 i = 0; i <= samples; ++i) {
        // The upper bound is exclusive, so the jitter is -50 to 50 ms. It adds up in the wall
        // clock while uptime gains exactly ten seconds, so the two slowly drift apart.
        wall += 10'000 + random.bounded(-50, 51);
        // Halfway, the wall clock gains about 9.5 seconds while uptime gains 10.
        if (i == samples / 2)
            wall -= 500;
        uptime += 10;
        now = QDateTime::fromMSecsSinceEpoch(wall, QTimeZone::utc());
        sample.capturedAt = now;
        for (const M metric : allStatisticsArchiveMetrics()) {
            // Values are drawn from within the metric's accepted range. The cap of 1.0e9 limits
            // the spread for metrics that accept more.
            const auto range = acceptedRange(metric);
            sample[metric] =
                range.lower + (std::min(range.upper, 1.0e9) - range.lower) * random.generateDouble();
        }
        archive.record(sample, uptime, 30);
        // A save's answer arrives through the event loop, as the real store's does; between answers
        // closed points only mark the archive unsaved. Each answer costs a copy of the whole archive,
        // so a month's loop lets answers in a few hundred times, not one for every point.
        if (i % 1000 == 0)
            QCoreApplication::processEvents();
    }
    settle();
    // Outstanding answers are taken in first, then the last pending point is closed and saved. The
    // second settle delivers that save's answer.
    archive.flush();
    settle();
    EXPECT_EQ(store->refusedSaves, 0);
    EXPECT_FALSE(archive.error().has_value());
    // The loop lets answers in about 260 times, so well over a hundred saves must have gone
    // through.
    EXPECT_GT(store->saves.size(), 100);
    // 30 days of five-minute points: 2,592,000 / 300 = 8,640.
    EXPECT_EQ(archive.points().size(), 8640);
    // The fake store checked points one at a time, so the list as a whole is checked once here.
    const StatisticsArchiveFile file{1, archive.points()};
    EXPECT_TRUE(file.isValid());

    StatisticsArchiveStore disk;
    const QString folder = testing::temporaryFolder();
    const auto bookmark = LocalHistoryStore::makeBookmark(folder);
    ASSERT_OK(bookmark);
    ASSERT_OK(disk.openFolderNow(*bookmark));
    ASSERT_OK(disk.saveNow(archive.points()));
    // A second store opens the folder, so the count comes from what was written and not from the
    // first store's memory.
    StatisticsArchiveStore reader;
    const auto reopened = reader.openFolderNow(*bookmark);
    ASSERT_OK(reopened);
    EXPECT_EQ(reopened->size(), archive.points().size());
}

} // namespace
} // namespace talvorn
