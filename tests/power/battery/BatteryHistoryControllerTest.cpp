/*
 * Exercises how battery readings become saved history, using an in-memory archive and settings.
 * record() either saves a reading, keeps it as the single pending one or drops it; saved points
 * then go to the open folder when the event loop turns. Most tests set now, obtain a controller
 * from recording(), feed it points at chosen seconds and compare points(), pending() and the
 * archive. The last tests cover thinning for the chart and the limits of a plausible point.
 */
#include "TALVORN/power/battery/BatteryChartThinning.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "tests/power/battery/BatteryTestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

class BatteryHistoryControllerTest : public ::testing::Test {
protected:
    // Both folders exist and "old" is the remembered one. A key that is not inserted here, such as
    // "missing", cannot be opened.
    BatteryHistoryControllerTest() {
        archive->folders.insert(QByteArrayLiteral("old"), {});
        archive->folders.insert(QByteArrayLiteral("new"), {});
        settings.values.insert(QStringLiteral("folder"), QByteArrayLiteral("old"));
        settings.values.insert(QStringLiteral("folderName"), QByteArrayLiteral("/media/old"));
    }

    // The lambda reads the member now at each call, so a test can move time after the controller
    // exists. The fixture has to outlive the controller for the same reason.
    std::unique_ptr<BatteryHistoryController> make() {
        return std::make_unique<BatteryHistoryController>(settings, archive, [this] { return now; });
    }

    // Only time, power source and level vary. Flipping external makes a transition, and the
    // segment is whatever session holds at the time of the call.
    BatteryHistoryPoint point(int secondsFromStart, std::optional<bool> external = false, int level = 50) {
        BatterySnapshot s;
        s.capturedAt = start.addSecs(secondsFromStart);
        s.isPresent = true;
        s.percentage = level;
        s.isCharging = false;
        s.isExternalPower = external;
        return BatteryHistoryPoint{s, session};
    }

    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // Recording on, with the remembered folder opened.
    std::unique_ptr<BatteryHistoryController> recording() {
        // configure() only starts the opening of the folder; the controller is ready and recording
        // once settle() has turned the event loop.
        auto history = make();
        BatteryPreferences p;
        p.recordsHistory = true;
        history->configure(true, p);
        settle();
        EXPECT_TRUE(history->isReady());
        EXPECT_TRUE(history->isRecording());
        return history;
    }

    testing::MemoryBatteryData settings;
    std::shared_ptr<testing::MemoryArchiving> archive = std::make_shared<testing::MemoryArchiving>();
    // Must stay above now, which is initialised from it.
    QDateTime start = QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC);
    QDateTime now = start.addSecs(3600 * 24);
    QUuid session = QUuid::createUuid();
};

// Two bytes that are not valid UTF-8 give no name at all, rather than a garbled one.
TEST_F(BatteryHistoryControllerTest, ConstructionReadsTheFolderNameAndOpensNothing) {
    auto history = make();
    EXPECT_EQ(history->folderName(), QStringLiteral("/media/old"));
    EXPECT_EQ(archive->opens, 0);
    settings.values.insert(QStringLiteral("folderName"), QByteArray("\xff\xfe", 2));
    EXPECT_FALSE(make()->folderName().has_value());
}

// The reading at 0 is saved, those from 15 to 285 replace each other as pending, 300 is saved
// because 300 s have passed, and 315 waits. displayPoints() ends with the waiting reading, but the
// archive holds just the two saved ones.
TEST_F(BatteryHistoryControllerTest, SteadyReadingsSaveTheFirstThenOneEveryThreeHundredSeconds) {
    now = start.addSecs(400);
    auto history = recording();
    for (int t = 0; t <= 315; t += 15) {
        history->record(point(t));
        settle();
    }
    ASSERT_EQ(history->points().size(), 2);
    EXPECT_EQ(history->points()[0].sample.capturedAt, start);
    EXPECT_EQ(history->points()[1].sample.capturedAt, start.addSecs(300));
    ASSERT_TRUE(history->pending());
    EXPECT_EQ(history->pending()->sample.capturedAt, start.addSecs(315));
    EXPECT_EQ(history->displayPoints().last().sample.capturedAt, start.addSecs(315));
    EXPECT_EQ(archive->folders.value("old").size(), 2);
}

// 299 s is one short of the interval, so that reading only waits. At 314 the interval is over: the
// new reading is saved and the waiting one is discarded, not saved alongside it.
TEST_F(BatteryHistoryControllerTest, APendingReadingAt299IsDroppedForTheOneAt314) {
    now = start.addSecs(400);
    auto history = recording();
    history->record(point(0));
    history->record(point(299));
    history->record(point(314));
    settle();
    ASSERT_EQ(history->points().size(), 2);
    EXPECT_EQ(history->points()[1].sample.capturedAt, start.addSecs(314));
}

// The change of power source at 30 saves that reading at once and the waiting one from 15 with it,
// so the history shows the state just before and just after the change.
TEST_F(BatteryHistoryControllerTest, PluggingInSavesTheReadingsOnBothSides) {
    now = start.addSecs(400);
    auto history = recording();
    history->record(point(0));
    history->record(point(15));
    history->record(point(30, true));
    settle();
    ASSERT_EQ(history->points().size(), 3);
    EXPECT_EQ(history->points()[1].sample.capturedAt, start.addSecs(15));
    EXPECT_EQ(history->points()[2].sample.isExternalPower, true);
    EXPECT_FALSE(history->pending());
}

// The waiting reading from 15 is saved into the old segment before 30 opens a new one, so no
// reading is lost at the boundary.
TEST_F(BatteryHistoryControllerTest, ANewSessionSegmentStartsANewRecordingSegment) {
    now = start.addSecs(400);
    auto history = recording();
    history->record(point(0));
    history->record(point(15));
    session = QUuid::createUuid();
    history->record(point(30));
    settle();
    ASSERT_EQ(history->points().size(), 3);
    EXPECT_EQ(history->points()[0].segment, history->points()[1].segment);
    EXPECT_NE(history->points()[1].segment, history->points()[2].segment);
    EXPECT_NE(history->points()[2].segment, session) << "the saved history uses its own segments";
}

// An equal time counts as not later, so the second reading at 50 is dropped like the one at 40,
// and neither is even kept as pending. This keeps the saved points in strictly rising time order.
TEST_F(BatteryHistoryControllerTest, ReadingsNotLaterThanTheLastSavedPointAndFuturePointsAreDropped) {
    now = start.addSecs(100);
    auto history = recording();
    history->record(point(50));
    history->record(point(50));
    history->record(point(40));
    EXPECT_EQ(history->points().size(), 1);
    EXPECT_FALSE(history->pending());
    history->record(point(500, true)); // a transition, but dated 400 s ahead of now
    EXPECT_EQ(history->points().size(), 1);
}

// Points lie at days 0 to 4 and now is day 4 plus 10 s. With one day kept, the limit is day 3 plus
// 10 s, so the point of day 3 is 10 s too old and only day 4 remains.
TEST_F(BatteryHistoryControllerTest, ShorterRetentionPrunesAndWrites) {
    QList<BatteryHistoryPoint> stored;
    for (int day = 0; day < 5; ++day)
        stored.append(point(day * 86400));
    archive->folders.insert("old", stored);
    now = start.addSecs(4 * 86400 + 10);
    auto history = recording();
    // Taken after the folder was loaded, so that a higher count later can only come from the
    // changed retention.
    const int savesBefore = archive->saves;
    BatteryPreferences p;
    p.recordsHistory = true;
    p.retentionDays = 1;
    history->configure(true, p);
    settle();
    EXPECT_EQ(history->points().size(), 1);
    EXPECT_GT(archive->saves, savesBefore);
    EXPECT_EQ(archive->folders.value("old").size(), 1);
}

// The new reading comes 302 s after the last stored one and is therefore saved. That would make
// 10001 points, so the oldest, at second 0, gives way and the list starts at second 1.
TEST_F(BatteryHistoryControllerTest, TenThousandPointsStayTenThousand) {
    QList<BatteryHistoryPoint> stored;
    for (int i = 0; i < 10000; ++i)
        stored.append(point(i));
    archive->folders.insert("old", stored);
    now = start.addSecs(10000 + 400);
    auto history = recording();
    history->record(point(10000 + 301));
    settle();
    ASSERT_EQ(history->points().size(), 10000);
    EXPECT_EQ(history->points().first().sample.capturedAt, start.addSecs(1));
}

// The point stays in memory as pending work after the failure, which is what allows retrySave() to
// write it once the archive accepts writes again.
TEST_F(BatteryHistoryControllerTest, AFailedWriteStopsRecordingAndKeepsThePoints) {
    now = start.addSecs(400);
    auto history = recording();
    archive->failSave = true;
    history->record(point(0));
    settle();
    EXPECT_EQ(history->error(), BatteryHistoryController::saveFailedMessage);
    EXPECT_FALSE(history->isRecording());
    EXPECT_FALSE(history->isReady());
    EXPECT_EQ(history->points().size(), 1);
    EXPECT_TRUE(history->hasPendingWork());
    archive->failSave = false;
    history->retrySave();
    settle();
    EXPECT_FALSE(history->error());
    EXPECT_EQ(archive->folders.value("old").size(), 1);
}

TEST_F(BatteryHistoryControllerTest, UnsavedPointsGoToTheOldFolderFirstOrTheFolderDoesNotChange) {
    now = start.addSecs(400);
    auto history = recording();
    archive->failSave = true;
    history->record(point(0));
    settle();
    // One point is still unsaved, so the old folder has to be written first. That write fails, and
    // neither the remembered folder nor the open one may change, or the point would be lost.
    history->open("new", QStringLiteral("/media/new"), true);
    settle();
    EXPECT_EQ(history->error(), BatteryHistoryController::folderUnchangedMessage);
    EXPECT_EQ(settings.values.value("folder"), QByteArrayLiteral("old"));
    // Now the point reaches "old" before the switch. The list is empty afterwards because it
    // reflects the new folder, which holds nothing.
    archive->failSave = false;
    history->open("new", QStringLiteral("/media/new"), true);
    settle();
    EXPECT_FALSE(history->error());
    EXPECT_EQ(archive->folders.value("old").size(), 1);
    EXPECT_TRUE(history->points().isEmpty());
    EXPECT_EQ(settings.values.value("folder"), QByteArrayLiteral("new"));
    EXPECT_EQ(history->folderName(), QStringLiteral("/media/new"));
}

// A failed opening must not clear what is already in memory, and it leaves the way open for
// another try.
TEST_F(BatteryHistoryControllerTest, AFolderThatCannotBeOpenedKeepsThePointsAndShowsTheMessage) {
    now = start.addSecs(400);
    auto history = recording();
    history->record(point(0));
    settle();
    history->open("missing", std::nullopt, true);
    settle();
    EXPECT_EQ(history->error(), BatteryHistoryController::openFailedMessage);
    EXPECT_EQ(history->points().size(), 1);
    EXPECT_TRUE(history->canRetryOpening());
}

// Having no folder yet is a normal state and not a failure: nothing is opened and no error is
// shown.
TEST_F(BatteryHistoryControllerTest, RecordingOnWithoutARememberedFolderStaysClosedWithoutError) {
    settings.values.remove("folder");
    auto history = make();
    BatteryPreferences p;
    p.recordsHistory = true;
    history->configure(true, p);
    settle();
    EXPECT_FALSE(history->isReady());
    EXPECT_FALSE(history->error());
    EXPECT_EQ(archive->opens, 0);
}

TEST_F(BatteryHistoryControllerTest, PrepareForQuitWritesThePendingReadingOrReportsFailure) {
    now = start.addSecs(400);
    auto history = recording();
    history->record(point(0));
    history->record(point(15));
    settle();
    QFuture<bool> quit = history->prepareForQuit();
    // result() blocks on an unfinished future, and the work needs this thread's event loop, so the
    // wait has to come first and has to be an ASSERT.
    ASSERT_TRUE(testing::turnUntil([&] { return quit.isFinished(); }));
    EXPECT_TRUE(quit.result());
    EXPECT_FALSE(history->isRecording());
    // The reading at 15 was only pending; quitting writes it next to the one at 0.
    EXPECT_EQ(archive->folders.value("old").size(), 2);
    history->resumeAfterCancelledQuit();
    EXPECT_TRUE(history->isRecording());

    archive->failSave = true;
    history->record(point(30, true));
    QFuture<bool> failing = history->prepareForQuit();
    ASSERT_TRUE(testing::turnUntil([&] { return failing.isFinished(); }));
    EXPECT_FALSE(failing.result());
}

// 1001 points fit a step of 2: indexes 0, 2 and so on up to 1000 make 501, the last included.
// 10000 fit a step of 10, which ends at 9990, so the final point is added to the 1000 chosen.
TEST(BatteryChartThinningTest, AThousandPointsAreDrawnWholeAndMoreAreThinnedKeepingTheLast) {
    const auto points = [](int count) {
        QList<BatteryHistoryPoint> list;
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        for (int i = 0; i < count; ++i) {
            BatterySnapshot s;
            s.capturedAt = start.addSecs(i);
            list.append({s, QUuid()});
        }
        return list;
    };
    EXPECT_EQ(thinnedForChart(points(1000)).size(), 1000);
    EXPECT_EQ(thinnedForChart(points(1001)).size(), 501);
    const auto thinned = thinnedForChart(points(10000));
    EXPECT_EQ(thinned.size(), 1000 + 1);
    EXPECT_EQ(thinned.last().sample.capturedAt, points(10000).last().sample.capturedAt);
    EXPECT_TRUE(thinnedForChart({}).isEmpty());
}

TEST(BatteryHistoryPointTest, PlausibilityBoundsAreInclusive) {
    BatterySnapshot s;
    s.capturedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // Starts each case from a copy with nothing but a capture time, so a single changed field
    // decides the outcome and unset fields do not count against a point.
    const auto plausible = [&](auto change) {
        BatterySnapshot copy = s;
        change(copy);
        return BatteryHistoryPoint{copy, QUuid::createUuid()}.isPlausible();
    };
    EXPECT_TRUE(plausible([](BatterySnapshot& c) { c.percentage = 100; }));
    EXPECT_FALSE(plausible([](BatterySnapshot& c) { c.percentage = 101; }));
    EXPECT_TRUE(plausible([](BatterySnapshot& c) { c.currentMilliamps = -100000; }));
    EXPECT_FALSE(plausible([](BatterySnapshot& c) { c.voltageMillivolts = 0; }));
    EXPECT_FALSE(plausible([](BatterySnapshot& c) { c.minutesRemaining = 10081; }));
    EXPECT_TRUE(plausible([](BatterySnapshot& c) { c.adapterRatedWatts = 1000; }));
    EXPECT_FALSE(plausible([](BatterySnapshot& c) { c.health = QString(257, QLatin1Char('x')); }));
    EXPECT_FALSE(plausible([](BatterySnapshot& c) { c.capturedAt = QDateTime(); }));
}

} // namespace
} // namespace talvorn
