/*
 * Exercises how a hang of the main thread is detected, kept under one open key and later filed in
 * a short history. The early tests need no watchdog thread: they put encoded records straight into
 * a fake store and call the static takeOpenRecord and history. The later ones start a real
 * watchdog with sub-second timings and use the test's own thread as the main thread, which hangs
 * by sleeping and answers again once it runs the event loop. Settings stores are the meeting
 * point: the watchdog writes there and the tests read the outcome back.
 */
#include "TALVORN/maintenance/update/HangWatchdog.h"

#include "platform/defaults/DefaultsSqlite.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>
#include <atomic>

namespace talvorn {
namespace {

using platform::FakeDefaults;

// The time carries 250 ms on purpose: an encoding that cut it to whole seconds would fail both the
// round trip and the .25 expected in the JSON.
HangRecord record(const QString& part, bool recovered, bool duringLaunch = true) {
    HangRecord hang;
    hang.part = part;
    hang.moduleID = QStringLiteral("CLP");
    hang.duringLaunch = duringLaunch;
    hang.detected = QDateTime::fromMSecsSinceEpoch(1'700'000'000'250LL, Qt::UTC);
    hang.seconds = 7.4;
    hang.recovered = recovered;
    return hang;
}

TEST(HangRecordTest, RoundTripsAndLeavesAnAbsentModuleOut) {
    HangRecord hang = record(QStringLiteral("Menu bar"), false);
    EXPECT_EQ(HangRecord::decode(hang.encoded()), hang);
    // An absent module is left out of the JSON, not written as null, and decoding has to turn the
    // missing key back into no module for the two records to compare equal.
    hang.moduleID.reset();
    EXPECT_FALSE(hang.toJson().contains(QStringLiteral("moduleID")));
    EXPECT_EQ(HangRecord::decode(hang.encoded()), hang);
    // 2023-11-14 22:13:20.25 UTC is 721692800.25 seconds after 2001-01-01.
    EXPECT_DOUBLE_EQ(hang.toJson().value(QStringLiteral("detected")).toDouble(), 721'692'800.25);

    // Unlike moduleID, recovered is required: guessing a value for it would decide whether the
    // next launch reports the hang.
    QJsonObject missing = hang.toJson();
    missing.remove(QStringLiteral("recovered"));
    EXPECT_FALSE(HangRecord::fromJson(missing));
}

// Taking is a move, not a read: the record leaves the open key and is appended to the history in
// the same call. The second take must therefore neither return it nor file it twice.
TEST(HangWatchdogTest, TakeOpenRecordConsumesItOnceAndFilesItInTheHistory) {
    FakeDefaults defaults;
    const HangRecord open = record(QStringLiteral("Menu bar"), false);
    defaults.setValue(HangWatchdog::openKey, open.encoded());

    EXPECT_EQ(HangWatchdog::takeOpenRecord(defaults), open);
    EXPECT_FALSE(defaults.value(HangWatchdog::openKey));
    EXPECT_EQ(HangWatchdog::history(defaults), QList<HangRecord>{open});
    EXPECT_FALSE(HangWatchdog::takeOpenRecord(defaults)) << "a second take in the same launch finds nothing";
    EXPECT_EQ(HangWatchdog::history(defaults).size(), 1);
}

// Only a hang that never recovered is handed to the caller. One that ended by itself gives an
// empty result, yet still gets its history entry and frees the open key's record for filing.
TEST(HangWatchdogTest, ARecoveredOpenRecordIsFiledButNotAnswered) {
    FakeDefaults defaults;
    const HangRecord recovered = record(QStringLiteral("Notch"), true);
    defaults.setValue(HangWatchdog::openKey, recovered.encoded());
    EXPECT_FALSE(HangWatchdog::takeOpenRecord(defaults));
    EXPECT_EQ(HangWatchdog::history(defaults), QList<HangRecord>{recovered});
}

TEST(HangWatchdogTest, AnUndecodableOpenRecordIsSetAsideAndTheHistoryKept) {
    FakeDefaults defaults;
    // Valid JSON but no valid record: part is a number where text belongs, and the other required
    // keys are missing.
    defaults.setValue(HangWatchdog::openKey, QByteArray("{\"part\": 3}"));
    EXPECT_FALSE(HangWatchdog::takeOpenRecord(defaults));
    EXPECT_FALSE(defaults.value(HangWatchdog::openKey));
    // The raw bytes survive under the same key with .recovery added, while the open key is emptied
    // so that the next take does not meet them again.
    EXPECT_EQ(defaults.data(HangWatchdog::openKey + QStringLiteral(".recovery")),
              QByteArray("{\"part\": 3}"));
    // Nothing was decoded, so nothing may be filed; the history key must not even come into being
    // with an empty list.
    EXPECT_FALSE(defaults.value(HangWatchdog::historyKey));
}

TEST(HangWatchdogTest, TheHistoryKeepsTheLastEight) {
    FakeDefaults defaults;
    // Nine records named 0 to 8 go through a history of eight. The ninth pushes out the oldest, so
    // the list then runs from 1 to 8, oldest first.
    for (int index = 0; index < 9; ++index) {
        defaults.setValue(HangWatchdog::openKey, record(QString::number(index), false).encoded());
        ASSERT_TRUE(HangWatchdog::takeOpenRecord(defaults));
    }
    const QList<HangRecord> history = HangWatchdog::history(defaults);
    ASSERT_EQ(history.size(), 8);
    EXPECT_EQ(history.first().part, QStringLiteral("1"));
    EXPECT_EQ(history.last().part, QStringLiteral("8"));
}

TEST(HangWatchdogTest, AnUndecodableHistoryIsKeptAsideBeforeItIsReplaced) {
    FakeDefaults defaults;
    // The history is read only when a record has to be appended, so an open record is needed as
    // well to make the unreadable bytes be replaced. They must be copied aside first, and the new
    // history starts with that single record.
    defaults.setValue(HangWatchdog::historyKey, QByteArray("not json"));
    defaults.setValue(HangWatchdog::openKey, record(QStringLiteral("Mouse"), false).encoded());
    ASSERT_TRUE(HangWatchdog::takeOpenRecord(defaults));
    EXPECT_EQ(defaults.data(HangWatchdog::historyKey + QStringLiteral(".recovery")), QByteArray("not json"));
    EXPECT_EQ(HangWatchdog::history(defaults).size(), 1);
}

// The real thread against a main thread that blocks: thresholds scaled down so the block is short.
class HangWatchdogThreadTest : public ::testing::TestWithParam<bool> {
protected:
    // The parameter picks the store: true gives the SQLite one in a temporary folder, false the
    // fake. The same test body thus holds for both.
    std::shared_ptr<platform::Defaults> makeDefaults() {
        if (GetParam())
            return std::make_shared<platform::DefaultsSqlite>(talvorn::testing::temporaryFolder());
        return std::make_shared<FakeDefaults>();
    }
};

TEST_P(HangWatchdogThreadTest, RecordsABlockedMainThreadAndMarksItRecovered) {
    const auto defaults = makeDefaults();
    const auto ignored = std::make_shared<FakeDefaults>();
    // The times are in seconds. With a threshold of 0.5 and a tick of 0.1, the block of 1.3
    // seconds below leaves about 0.7 seconds of slack for a slow machine.
    HangWatchdog::Timing timing;
    timing.tick = 0.1;
    timing.lateTick = 2.0;
    timing.threshold = 0.5;
    HangWatchdog watchdog(timing, [] { return false; });
    // The step recorded last before the block is the part that the hang is filed under.
    watchdog.recordStep(QStringLiteral("Menu bar"));
    watchdog.start(defaults);
    watchdog.start(ignored); // only the first start counts

    // Let the watchdog see a few answers first.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    std::optional<HangRecord> seenWhileBlocked;
    QElapsedTimer blocked;
    blocked.start();
    // This loop sleeps and runs no events, so the main thread gives no answer. A record that
    // appears under the open key meanwhile can only have been written from the watchdog's own
    // thread.
    while (blocked.elapsed() < 1300) {
        if (!seenWhileBlocked)
            if (const auto open = defaults->data(HangWatchdog::openKey))
                seenWhileBlocked = HangRecord::decode(*open);
        QThread::msleep(20);
    }
    ASSERT_TRUE(seenWhileBlocked) << "no open record while the main thread was blocked";
    EXPECT_EQ(seenWhileBlocked->part, QStringLiteral("Menu bar"));
    EXPECT_TRUE(seenWhileBlocked->duringLaunch);
    EXPECT_FALSE(seenWhileBlocked->recovered);
    // A record is opened once the threshold has passed, so even its first version reports at least
    // that long.
    EXPECT_GE(seenWhileBlocked->seconds, 0.5);

    QElapsedTimer recovery;
    recovery.start();
    // Running events lets the main thread answer, which closes the hang and files it. The limit of
    // three seconds turns a missing close into a failed assertion instead of an endless loop.
    while (HangWatchdog::history(*defaults).isEmpty() && recovery.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    const QList<HangRecord> history = HangWatchdog::history(*defaults);
    ASSERT_EQ(history.size(), 1);
    EXPECT_TRUE(history.first().recovered);
    EXPECT_EQ(history.first().part, QStringLiteral("Menu bar"));
    // The block lasted 1.3 seconds, but the watchdog measures it from its own ticks and answers,
    // so the bounds leave room on both sides.
    EXPECT_GE(history.first().seconds, 1.0);
    EXPECT_LE(history.first().seconds, 2.0);
    EXPECT_FALSE(defaults->value(HangWatchdog::openKey)) << "a recovered hang must not stay open";
    EXPECT_TRUE(ignored->persistentDomain().isEmpty());
}

// An open write of a hang that was computed before the main thread answered, but lands after the
// answer closed that hang, must not bring the hang back as an unrecovered record for the next launch.
TEST(HangWatchdogTest, AnOpenWriteOvertakenByTheCloseOfItsHangIsDropped) {
    const auto defaults = std::make_shared<FakeDefaults>();
    HangWatchdog::Timing timing;
    timing.tick = 0.05;
    timing.lateTick = 2.0;
    timing.threshold = 0.15;
    HangWatchdog watchdog(timing, [] { return false; });
    // Counts the open writes and is touched by both threads, hence atomic. fetch_add returns the
    // old value: the first open write sees 0 and passes, the second sees 1 and is held, later ones
    // pass. Writes of another kind return before they are counted, so the close is never held up.
    std::atomic<int> held = 0;
    watchdog.setBeforeWriteForTesting([&](const HangWatchdogState::Write& write) {
        if (write.kind != HangWatchdogState::Write::Kind::open || held.fetch_add(1) != 1)
            return;
        // The second open write of the hang waits here until the main thread has closed the hang.
        QElapsedTimer waited;
        waited.start();
        while (HangWatchdog::history(*defaults).isEmpty() && waited.elapsed() < 3000)
            QThread::msleep(5);
    });
    watchdog.start(defaults);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 150)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // The main thread stops answering until the second open write is under way.
    QElapsedTimer blocked;
    blocked.start();
    // Reaching 2 means the second open write has entered the hook above and waits there. Only then
    // may the main thread answer, or the close would not overtake it.
    while (held.load() < 2 && blocked.elapsed() < 3000)
        QThread::msleep(5);
    ASSERT_GE(held.load(), 2) << "the hang was never written twice";
    QElapsedTimer recovery;
    recovery.start();
    // The close files the hang in the history, and that same entry releases the waiting hook.
    while (HangWatchdog::history(*defaults).isEmpty() && recovery.elapsed() < 3000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Let the held write land.
    QThread::msleep(100);
    QCoreApplication::processEvents();

    EXPECT_EQ(HangWatchdog::history(*defaults).size(), 1);
    EXPECT_FALSE(defaults->value(HangWatchdog::openKey)) << "the late open write must be dropped";
}

// The watchdog's own thread must have room for whatever the store does on a write; taking the rows
// again after another connection changed them is the deepest path of the settings store.
TEST(HangWatchdogTest, WritesToAFileThatAnotherProcessChanged) {
    const QString folder = talvorn::testing::temporaryFolder();
    // Puts a row into the file before the watchdog's store opens it, so that the later writes
    // change something that was already there.
    platform::DefaultsSqlite(folder).setValue(QStringLiteral("talvorn.other"), QStringLiteral("kept"));
    const auto defaults = std::make_shared<platform::DefaultsSqlite>(folder);
    HangWatchdog::Timing timing;
    timing.tick = 0.05;
    timing.lateTick = 2.0;
    timing.threshold = 0.2;
    HangWatchdog watchdog(timing, [] { return false; });
    watchdog.start(defaults);

    platform::DefaultsSqlite otherProcess(folder);
    std::optional<QByteArray> seenWhileBlocked;
    QElapsedTimer blocked;
    blocked.start();
    while (blocked.elapsed() < 1000 && !seenWhileBlocked) {
        // The elapsed time makes a new value on nearly each pass, so the file keeps changing under
        // the watchdog's store until its own write comes.
        otherProcess.setValue(QStringLiteral("talvorn.other"), QString::number(blocked.elapsed()));
        QThread::msleep(20);
        // Reading through the second connection shows that the record reached the file itself, not
        // only the store object that wrote it.
        seenWhileBlocked = otherProcess.data(HangWatchdog::openKey);
    }
    ASSERT_TRUE(seenWhileBlocked) << "no open record while the main thread was blocked";
    EXPECT_TRUE(HangRecord::decode(*seenWhileBlocked));
    // The watchdog's write must leave the row of the other connection in place.
    EXPECT_TRUE(otherProcess.string(QStringLiteral("talvorn.other")));
}

// What must not wait for the main thread (a keyboard the window switcher holds) is let go from the
// watchdog's thread once per hang, while the main thread is still blocked.
TEST(HangWatchdogTest, HangHandlersRunOnceWhileTheMainThreadIsBlocked) {
    HangWatchdog::Timing timing;
    timing.tick = 0.05;
    timing.lateTick = 2.0;
    timing.threshold = 0.2;
    HangWatchdog watchdog(timing, [] { return false; });
    std::atomic<int> calls = 0;
    watchdog.addHangHandler([&calls] { ++calls; });
    watchdog.start(std::make_shared<FakeDefaults>());

    QElapsedTimer blocked;
    blocked.start();
    // Ends with the first call; 0.8 seconds is four times the threshold.
    while (blocked.elapsed() < 800 && calls == 0)
        QThread::msleep(20);
    EXPECT_EQ(calls, 1) << "the handler did not run while the main thread was blocked";
    // Six more ticks of 0.05 seconds pass without an answer, so a handler that ran per tick
    // instead of per hang would raise the count.
    QThread::msleep(300); // still the same hang
    EXPECT_EQ(calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Stores, HangWatchdogThreadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Gives the two runs readable names in place of the parameter's
                             // index.
                             return info.param ? "Sqlite" : "Fake";
                         });

} // namespace
} // namespace talvorn
