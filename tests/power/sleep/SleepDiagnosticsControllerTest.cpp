/*
 * Drives the diary's controller against fakes for the clock, settings store, system events,
 * keep-awake sessions and power assertions. Events reach it through those fakes, and the tests
 * then compare the journal in memory with the one in the store, since changes are saved as they
 * happen. Destroying the controller and making another on the same fakes stands for a new launch,
 * because the fakes outlive it. The switch the user sets is stored and kept apart from whether
 * recording is running right now, and several tests depend on that difference.
 */
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"

#include "tests/power/sleep/SleepDiaryFixture.h"

#include <QSemaphore>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = SleepDiagnosticEvent::Kind;
using testing::kinds;

// Gives each test its own fakes and a controller already started on an empty store. A test that
// needs other stored data resets the controller, changes the store and calls make again.
class SleepDiagnosticsControllerTest : public ::testing::Test {
protected:
    testing::SleepDiaryFakes fakes;
    // Declared after the fakes, so it would be destroyed before them even without the explicit
    // reset in TearDown.
    std::unique_ptr<SleepDiagnosticsController> diary;

    void SetUp() override { diary = fakes.make(); }
    // The controller goes first, while its fakes still exist, and the pump comes after it, so that
    // work still queued runs now and not in the next test.
    void TearDown() override {
        diary.reset();
        testing::pumpEvents();
    }
    // Starts a session with the keep-awake side only. The diary is not told directly, so what it
    // records shows that it follows the sessions itself.
    QUuid startSession(double seconds) { return fakes.awake.start(seconds); }
};

// The default journal is written on the first launch although nothing has happened yet. The sleep
// event sent at the end must leave no trace, because the diary has not subscribed.
TEST_F(SleepDiagnosticsControllerTest, aFirstLaunchStoresTheEmptyDefaultJournalAndRecordsNothing) {
    EXPECT_FALSE(diary->isRecording());
    EXPECT_FALSE(diary->needsRecovery());
    EXPECT_EQ(diary->journal(), SleepDiagnosticJournal{});
    ASSERT_TRUE(fakes.stored().has_value());
    EXPECT_EQ(fakes.storedJournal(), SleepDiagnosticJournal{});
    EXPECT_EQ(fakes.systemEvents.startCount(), 0) << "the system is watched only while recording";
    fakes.systemEvents.send(platform::PowerEvent::sleep);
    EXPECT_TRUE(diary->journal().events.isEmpty());
}

// While recovery is pending, calls that would change the diary have no effect, so the stored value
// survives until recoverHistory is called.
TEST_F(SleepDiagnosticsControllerTest, anUnreadableStoredDiaryIsLeftAloneUntilTheUserStartsAfresh) {
    // Three ways to be unreadable: bytes that are not JSON, a value that is text and not bytes,
    // and well-formed JSON whose retention of 14 is not allowed.
    for (const QVariant& unreadable :
         {QVariant(QByteArray("not json")), QVariant(QStringLiteral("text")),
          QVariant(QByteArray(R"({"version":1,"recordingEnabled":true,"retentionDays":14,"events":[]})"))}) {
        // The old controller goes before its store is replaced. A new store for each case also
        // means that exactly one recovery key can be found later.
        diary.reset();
        fakes.defaults = std::make_shared<platform::FakeDefaults>();
        fakes.defaults->setValue(QString(SleepDiagnosticsController::storageKey), unreadable);
        diary = fakes.make();
        EXPECT_TRUE(diary->needsRecovery());
        // Taken after the launch, so the count covers just the four calls that follow. The check
        // of the stored value covers the launch as well.
        const int writes = fakes.defaults->writeCount();
        diary->setRecording(true);
        diary->clearHistory();
        diary->setRetentionDays(30);
        diary->pruneExpired();
        EXPECT_FALSE(diary->isRecording());
        EXPECT_EQ(diary->journal(), SleepDiagnosticJournal{});
        EXPECT_EQ(fakes.defaults->writeCount(), writes) << "nothing is written";
        EXPECT_EQ(fakes.stored(), unreadable);

        // Moves the unreadable value to a key of its own and stores an empty journal in its place.
        // The old value is not parsed for settings, so recording stays off even for the third one,
        // which had it switched on.
        diary->recoverHistory();
        EXPECT_FALSE(diary->needsRecovery());
        EXPECT_FALSE(diary->isRecording()) << "recording stays off";
        EXPECT_EQ(fakes.storedJournal(), SleepDiagnosticJournal{});
        const QVariantMap domain = fakes.defaults->persistentDomain();
        const QStringList recoveries =
            domain.keys().filter(QString(SleepDiagnosticsController::recoveryKeyPrefix));
        ASSERT_EQ(recoveries.size(), 1);
        EXPECT_EQ(domain.value(recoveries.first()), unreadable) << "kept byte for byte, whatever its kind";
        EXPECT_EQ(recoveries.first().mid(SleepDiagnosticsController::recoveryKeyPrefix.size()).size(), 36);
    }
    // Too large to be a diary at all.
    diary.reset();
    fakes.defaults = std::make_shared<platform::FakeDefaults>();
    // The detail alone is byteLimit characters long, so with the JSON around it the stored text
    // must be over the limit.
    SleepDiagnosticJournal big;
    big.events.append(SleepDiagnosticEvent{QUuid::createUuid(),
                                           0,
                                           Kind::woke,
                                           QString(SleepDiagnosticsController::byteLimit, 'x'),
                                           {},
                                           {},
                                           {},
                                           {}});
    fakes.defaults->setValue(QString(SleepDiagnosticsController::storageKey), big.toJson());
    diary = fakes.make();
    EXPECT_TRUE(diary->needsRecovery());
}

// Sessions already running when the diary is switched on get a start event. Those still running
// when it is switched off get no end, because they have not ended.
TEST_F(SleepDiagnosticsControllerTest, switchingTheDiaryOnAndOffNotesTheRunningAndTheEndedSessionsOnly) {
    const QUuid first = startSession(600);
    const QUuid second = startSession(1200);
    diary->setRecording(true);
    EXPECT_TRUE(diary->isRecording());
    // The recording start comes first, followed by the running sessions in the order they began.
    EXPECT_EQ(kinds(diary->journal()),
              (QList<Kind>{Kind::recordingStarted, Kind::sessionStarted, Kind::sessionStarted}));
    EXPECT_EQ(diary->journal().events[0].detail, "TALVORN is observing events from this point. Earlier "
                                                 "activity and background wakes are not reconstructed.");
    EXPECT_EQ(diary->journal().events[1].sessionID, first);
    EXPECT_TRUE(diary->journal().events[1].detail.endsWith(QStringLiteral(" \u00B7 System only")));
    EXPECT_EQ(fakes.systemEvents.startCount(), 1);
    EXPECT_EQ(fakes.storedJournal(), diary->journal()) << "every event is stored at once";

    fakes.awake.controller->endSession(first, QStringLiteral("Stopped by hand."));
    EXPECT_EQ(diary->journal().events.last().kind, Kind::sessionEnded);
    EXPECT_TRUE(diary->journal().events.last().detail.endsWith(QStringLiteral(" \u00B7 Stopped by hand.")));
    fakes.awake.controller->changeSessionTime(second, 900);
    EXPECT_EQ(diary->journal().events.last().kind, Kind::sessionChanged);
    EXPECT_EQ(diary->journal().events.last().sessionID, second);

    // One session is still running here. Switching off may add only the stop event, hence before +
    // 1 below.
    const auto before = diary->journal().events.size();
    diary->setRecording(false);
    EXPECT_FALSE(diary->isRecording());
    EXPECT_FALSE(fakes.systemEvents.isRunning());
    ASSERT_EQ(diary->journal().events.size(), before + 1) << "no end is noted for the session still running";
    EXPECT_EQ(diary->journal().events.last().kind, Kind::recordingStopped);
    // Switching off by hand clears the stored switch, unlike quitting, so the next launch will not
    // record.
    EXPECT_FALSE(fakes.storedJournal().recordingEnabled);
}

TEST_F(SleepDiagnosticsControllerTest,
       sleepWakeAndClockChangesAreRecordedWhileRecordingAndQuittingResumesNextLaunch) {
    diary->setRecording(true);
    fakes.systemEvents.send(platform::PowerEvent::sleep);
    fakes.advance(3600);
    fakes.systemEvents.send(platform::PowerEvent::wake);
    fakes.systemEvents.send(platform::PowerEvent::clockChanged);
    // This event is delivered like the others but has no entry in the diary, so the list below
    // ends with the clock change.
    fakes.systemEvents.send(platform::PowerEvent::conditionsChanged);
    EXPECT_EQ(kinds(diary->journal()),
              (QList<Kind>{Kind::recordingStarted, Kind::sleepRequested, Kind::woke, Kind::clockChanged}));

    startSession(600);
    // Quitting ends the live recording but leaves the stored switch on. Clearing the switch here
    // would make the diary stay off after every restart.
    fakes.systemEvents.send(platform::PowerEvent::quit);
    EXPECT_FALSE(diary->isRecording());
    EXPECT_EQ(diary->journal().events.last().kind, Kind::recordingStopped);
    EXPECT_EQ(diary->journal().events.last().detail,
              "TALVORN quit. Later activity is unknown until recording resumes.");
    EXPECT_TRUE(fakes.storedJournal().recordingEnabled);

    diary.reset();
    diary = fakes.make();
    EXPECT_TRUE(diary->isRecording()) << "the next launch records again without the switch being touched";
    // The session outlived the controller, so the new one notes it again after its own start
    // event. Only the last two events are compared, as the earlier history is still in the
    // journal.
    EXPECT_EQ(kinds(diary->journal()).mid(kinds(diary->journal()).size() - 2),
              (QList<Kind>{Kind::recordingStarted, Kind::sessionStarted}));
}

// The second argument of reading is the age in seconds and the third the external power state. Two
// rules are tested: a reading must be fresh, and battery events must be at least five minutes
// apart.
TEST_F(SleepDiagnosticsControllerTest, batteryValuesAreTakenOnlyWhenFreshAndNotedAtMostEveryFiveMinutes) {
    fakes.battery = fakes.reading(80, 180);
    diary->setRecording(true);
    const auto& started = diary->journal().events.first();
    EXPECT_FALSE(started.batteryPercentage || started.batteryMeasuredAt || started.isExternalPower)
        << "a reading three minutes old adds nothing";
    diary->recordBattery(fakes.reading(79, 180));
    EXPECT_EQ(diary->journal().events.size(), 1);

    // The 79 is recorded. 200 seconds later the 78 comes too soon and is dropped; after another
    // 110 seconds, 310 in all, the 77 is accepted. The dropped value does not restart the wait, or
    // the 77 would be refused as well.
    diary->recordBattery(fakes.reading(79, 10, false));
    fakes.advance(200);
    diary->recordBattery(fakes.reading(78, 0));
    fakes.advance(110);
    diary->recordBattery(fakes.reading(77, 0));
    QList<qint64> values;
    for (const auto& event : diary->journal().events)
        if (event.kind == Kind::battery)
            values.append(*event.batteryPercentage);
    EXPECT_EQ(values, (QList<qint64>{79, 77}));
    EXPECT_EQ(diary->journal().events[1].isExternalPower, false);

    // The wake comes right after the 77 and still carries 76, because the five-minute gap limits
    // battery events and not the values attached to other events.
    fakes.battery = fakes.reading(76, 30);
    fakes.systemEvents.send(platform::PowerEvent::wake);
    EXPECT_EQ(diary->journal().events.last().batteryPercentage, 76)
        << "events carry the shared fresh reading";
    // A negative age means the reading was taken five seconds after the current time, so it cannot
    // be placed in the diary.
    diary->recordBattery(fakes.reading(70, -5));
    EXPECT_EQ(diary->journal().events.last().kind, Kind::woke) << "a reading from the future is no value";
}

TEST_F(SleepDiagnosticsControllerTest, clearingWhileRecordingLeavesOneStartAndTheRunningSessions) {
    startSession(600);
    startSession(1200);
    diary->setRecording(true);
    fakes.systemEvents.send(platform::PowerEvent::sleep);
    // Clearing while recording writes the opening entries again. Without the new session starts,
    // the ends that follow would have no partner and the time kept awake would be lost.
    diary->clearHistory();
    EXPECT_EQ(kinds(diary->journal()),
              (QList<Kind>{Kind::recordingStarted, Kind::sessionStarted, Kind::sessionStarted}));
    EXPECT_EQ(diary->journal().events[0].detail, "History cleared. Earlier events are no longer available.");
    EXPECT_EQ(fakes.storedJournal(), diary->journal());
}

TEST_F(SleepDiagnosticsControllerTest, aSaveTheSettingsStoreRefusesShowsTheSaveFailureUntilASaveWorks) {
    diary->setRecording(true);
    ASSERT_EQ(diary->error(), std::nullopt);
    // From here the store refuses writes. The new session is still noted in memory, and the failed
    // save shows up only as the error text.
    fakes.defaults->failWrites(platform::PlatformError{QStringLiteral("The disk is full.")});
    startSession(600);
    EXPECT_EQ(diary->error(), QStringLiteral("The diagnostic history could not be saved. The disk is full."))
        << "the store's reason, not advice to clear the history";

    // Each save writes the whole journal, so the next one that works also brings in what the
    // failed one left out. No separate retry is needed, and the error clears with it.
    fakes.defaults->failWrites(std::nullopt);
    fakes.awake.controller->endAllSessions();
    EXPECT_EQ(diary->error(), std::nullopt);
    EXPECT_EQ(kinds(fakes.storedJournal()).last(), Kind::sessionEnded) << "the next save stores everything";
}

// TALVORN killed while a session ran: the diary it left has the start and no end, which the next start
// writes down, dated at the last thing the diary knew.
TEST_F(SleepDiagnosticsControllerTest, aSessionLeftOpenByAKilledTALVORNIsEndedAtTheNextStart) {
    diary->setRecording(true);
    // This session runs through the crash. The second one starts after 60 seconds and ends after
    // 90, and that end is the last event the diary has, so it sets the expected date.
    const QUuid killed = startSession(3600);
    fakes.advance(60);
    const QUuid ended = startSession(600);
    fakes.advance(30);
    fakes.awake.controller->endSession(ended);
    const double lastKnown = diary->journal().events.constLast().date;
    // The process goes without a word: no end, no quit, no stop is written.
    diary.reset();
    // The sessions end while no diary is listening. If they were still running, the next launch
    // would note them as active again.
    fakes.awake.controller->endAllSessions();
    fakes.advance(3600);

    diary = fakes.make();
    QList<SleepDiagnosticEvent> endsOfKilled;
    for (const SleepDiagnosticEvent& event : fakes.storedJournal().events) {
        if (event.kind == Kind::sessionEnded && event.sessionID == killed)
            endsOfKilled.append(event);
    }
    ASSERT_EQ(endsOfKilled.size(), 1);
    EXPECT_TRUE(endsOfKilled.first().detail.endsWith(QStringLiteral("TALVORN ended unexpectedly")))
        << endsOfKilled.first().detail.toStdString();
    EXPECT_EQ(endsOfKilled.first().date, lastKnown) << "the hour TALVORN was gone is not counted as kept awake";
    // Looks at the journal of whichever controller diary holds when it is called, so it stays
    // valid after the later resets.
    const auto endsOf = [&](const QUuid& id) {
        return std::count_if(diary->journal().events.begin(), diary->journal().events.end(),
                             [&](const SleepDiagnosticEvent& event) { return event.kind == Kind::sessionEnded && event.sessionID == id; });
    };
    EXPECT_EQ(endsOf(ended), 1) << "a session that ended is not ended again";

    // Once written down, a later start finds nothing open.
    diary.reset();
    diary = fakes.make();
    EXPECT_EQ(endsOf(killed), 1);

    // A session still running when the recording was switched off went on unrecorded: no crash.
    const QUuid unrecorded = startSession(600);
    // The stop is written after the session's open start, and that tells this case apart from a
    // crash: the next launch adds no end for it.
    diary->setRecording(false);
    diary.reset();
    fakes.awake.controller->endAllSessions();
    diary = fakes.make();
    EXPECT_EQ(endsOf(unrecorded), 0);
}

// Seven days is the default, and 14 is ignored instead of being rounded to a permitted value.
TEST_F(SleepDiagnosticsControllerTest, retentionTakesOnlyTheThreeChoicesAndPrunesAtOnce) {
    diary->setRecording(true);
    // The recording start is now two days old and the wake is new. Going down to one day must drop
    // the start in the same call, without waiting for a later prune.
    fakes.advance(2 * 86'400);
    fakes.systemEvents.send(platform::PowerEvent::wake);
    diary->setRetentionDays(14);
    EXPECT_EQ(diary->journal().retentionDays, 7);
    diary->setRetentionDays(1);
    EXPECT_EQ(diary->journal().retentionDays, 1);
    EXPECT_EQ(kinds(diary->journal()), QList<Kind>{Kind::woke});
    EXPECT_EQ(fakes.storedJournal().retentionDays, 1);
}

TEST_F(SleepDiagnosticsControllerTest, aHistoryTooLargeToStoreLosesItsOldestEventsAHundredAtATime) {
    // The controller from SetUp must be gone before the store is filled, so that the journal is
    // first read by the one made below.
    diary.reset();
    SleepDiagnosticJournal journal;
    journal.recordingEnabled = true;
    const double now = SleepDiagnosticEvent::dateFrom(fakes.clock);
    // 1,800 events stay under the cap of 2,000, so only the size in bytes can force events out.
    for (int index = 0; index < 1800; ++index)
        journal.events.append(SleepDiagnosticEvent{
            QUuid::createUuid(), now - 1000 + index, Kind::battery, QString(500, 'x'), {}, {}, {}, {}});
    while (journal.toJson().size() > SleepDiagnosticsController::byteLimit)
        journal.events.removeLast();
    // Fill the room left, so the next event cannot fit.
    for (qsizetype index = journal.events.size() - 1;
         index >= 0 && SleepDiagnosticsController::byteLimit - journal.toJson().size() > 40; --index)
        journal.events[index].detail = QString(512, 'x');
    // Each longer detail adds 12 bytes and is made only while more than 40 are free, so the loop
    // cannot overshoot. It leaves too little room for another event, yet the journal still loads.
    ASSERT_LE(journal.toJson().size(), SleepDiagnosticsController::byteLimit);
    // Dropping indexes 0 to 99 makes this one the first.
    const auto hundredth = journal.events[100];
    const auto count = journal.events.size();
    fakes.defaults->setValue(QString(SleepDiagnosticsController::storageKey), journal.toJson());
    diary = fakes.make();
    ASSERT_FALSE(diary->needsRecovery());
    // The start event pushes it over the limit.
    ASSERT_TRUE(diary->isRecording());
    // The launch adds one start event and the save then removes one block of 100, hence count + 1
    // - 100.
    EXPECT_EQ(diary->journal().events.size(), count + 1 - 100);
    EXPECT_EQ(diary->journal().events.first(), hundredth);
    EXPECT_EQ(fakes.storedJournal().events.size(), diary->journal().events.size());
    // Losing old events to make room is normal operation and must not be shown as a failed save.
    EXPECT_EQ(diary->error(), std::nullopt);
}

// The fake's list call is held by two semaphores, so the test can act while a read is in progress
// without depending on timing.
TEST_F(SleepDiagnosticsControllerTest, blockerReadsRunOnceAtATimeAndAreDroppedWhenKeepAwakeGoesOff) {
    QSemaphore entered;
    QSemaphore release;
    // Runs inside the read: it reports that the read has begun, then blocks until the test lets it
    // go. The read must therefore run off the test's thread, which would otherwise block itself.
    fakes.assertions->onList = [&] {
        entered.release();
        release.acquire();
    };
    fakes.assertions->setHolders({{312, {{1, QStringLiteral("sleep"), QStringLiteral("Backup")}}}});
    fakes.assertions->setName(312, "backupd");
    diary->refreshBlockers();
    // Asked for while the first read is still running, so it must be ignored; the list count of 1
    // below proves it.
    diary->refreshBlockers();
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    EXPECT_TRUE(diary->isRefreshing());
    release.release();
    ASSERT_TRUE(testing::waitUntil([&] { return !diary->isRefreshing(); }));
    EXPECT_EQ(fakes.assertions->listCount(), 1);
    ASSERT_EQ(diary->blockers().size(), 1);
    EXPECT_EQ(diary->blockers()[0].processName, "backupd");
    EXPECT_EQ(diary->blockersMeasuredAt(), fakes.clock);

    fakes.assertions->setFailure({QStringLiteral("no")});
    // Released in advance, so this read passes straight through the hook. Only its failure matters
    // here.
    release.release();
    diary->refreshBlockers();
    ASSERT_TRUE(testing::waitUntil([&] { return !diary->isRefreshing(); }));
    EXPECT_EQ(diary->error(),
              "The system did not provide its current power assertions. Try Refresh Blockers again.");
    EXPECT_EQ(diary->blockers().size(), 1) << "the previous list stays";
    // Takes away the signal left by the failed read. Otherwise the next wait would succeed at
    // once, before the third read had begun.
    entered.tryAcquire(entered.available());

    fakes.assertions->setHolders({});
    diary->refreshBlockers();
    ASSERT_TRUE(entered.tryAcquire(1, 5000));
    // Keep Awake goes off while the third read is held. The list, its time and the error must
    // clear at once, without waiting for that read.
    fakes.awake.controller->setEnabled(false);
    EXPECT_FALSE(diary->canRefreshBlockers());
    EXPECT_FALSE(diary->isRefreshing());
    EXPECT_TRUE(diary->blockers().isEmpty());
    EXPECT_EQ(diary->blockersMeasuredAt(), std::nullopt);
    EXPECT_EQ(diary->error(), std::nullopt);
    release.release();
    // The condition is never true, so this simply waits 200 ms, long enough for a late result to
    // arrive if it were still accepted.
    testing::waitUntil([] { return false; }, 200);
    // The late read would bring an empty list, which looks the same as a cleared one, so only the
    // measurement time can reveal it.
    EXPECT_EQ(diary->blockersMeasuredAt(), std::nullopt) << "the late result is discarded";
    diary->refreshBlockers();
    EXPECT_FALSE(diary->isRefreshing()) << "refused while Keep Awake is off";
}

// Turning Keep Awake off pauses the diary in the way quitting does: a stop is noted and the stored
// switch stays on. That is why turning it back on resumes recording with no further call.
TEST_F(SleepDiagnosticsControllerTest, turningKeepAwakeOffWhileRecordingStopsTheRecording) {
    diary->setRecording(true);
    fakes.awake.controller->setEnabled(false);
    EXPECT_FALSE(diary->isRecording());
    EXPECT_EQ(diary->journal().events.last().kind, Kind::recordingStopped);
    EXPECT_TRUE(diary->journal().recordingEnabled) << "the switch stays on";
    fakes.awake.controller->setEnabled(true);
    EXPECT_TRUE(diary->isRecording());
}

} // namespace
} // namespace talvorn
