// Keep-awake, the battery monitor and the sleep diary on one power hub, as the application wires them:
// what a quit and a storm of clock nudges leave behind.
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatterySampling.h"
#include "TALVORN/power/sleep/SleepDiagnosticsController.h"
#include "platform/power/PowerHub.h"
#include "platform/testing/FakePowerHubFeed.h"
#include "tests/power/battery/BatteryTestSupport.h"
#include "tests/power/keepawake/PowerTestFixture.h"
#include "tests/power/sleep/SleepDiaryFixture.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Kind = SleepDiagnosticEvent::Kind;

// Counts reads and answers each at once with a battery on mains power.
class CountingSampler final : public BatterySampling {
public:
    explicit CountingSampler(const platform::ContinuousClock& clock)
        : m_clock(clock) {}
    // The future has already finished when it is returned, so a read never stays in flight and the
    // counter alone tells how often the battery was asked.
    QFuture<BatterySnapshot> snapshot() override {
        ++reads;
        BatterySnapshot reading;
        reading.capturedAt = m_clock.wallNow();
        reading.isPresent = true;
        reading.percentage = 70;
        reading.isExternalPower = true;
        return testing::readyFuture(reading);
    }
    int reads = 0;

private:
    const platform::ContinuousClock& m_clock;
};

class PowerHubSubscribersTest : public ::testing::Test {
protected:
    // The order matters: the hub is subscribed before the diary and the battery monitor are built,
    // because both take their event source from the power object at construction. Keep-awake comes
    // before the diary, which holds a reference to it.
    PowerHubSubscribersTest() {
        auto owned = std::make_unique<platform::FakePowerHubFeed>();
        // The feed is noted before its owner moves into the hub. The hub owns it from then on, so
        // the pointer is good for as long as the hub lives.
        feed = owned.get();
        // The callback reads the member each time it is called, so a test moves the clock by
        // changing the offset and then calling clockWasSet().
        hub = std::make_shared<platform::PowerHub>(std::move(owned), [this] { return offset; });
        fakes.power.subscribe(hub);
        awake = std::make_unique<KeepAwakeController>(KeepAwakeController::Dependencies{
            KeepAwakeSettings(fakes.defaults), fakes.power, std::make_unique<testing::RecordingShortcutRegistry>(),
            nullptr, nullptr, [] { return std::make_unique<testing::ScriptedWatcher>(); }, {}});
        awake->setEnabled(true);
        QObject::connect(awake.get(), &KeepAwakeController::environmentEventHandled, awake.get(),
                         [this] { ++awakeEvents; });
        diary = std::make_unique<SleepDiagnosticsController>(SleepDiagnosticsController::Dependencies{
            defaults, *awake, {}, fakes.power.diaryEvents.get(), {}, true,
            [this] { return fakes.clock->wallNow(); }, QTimeZone::utc()});
        diary->setRecording(true);
        sampler = std::make_shared<CountingSampler>(*fakes.clock);
        battery = std::make_unique<BatteryController>(BatteryController::Dependencies{
            batterySettings, sampler, fakes.power.batteryEvents.get(), *fakes.clock, [] { return 0.0; }, {}, nullptr,
            std::make_shared<testing::MemoryArchiving>(), true, [] { return false; }, nullptr});
        battery->setEnabled(true, false);
        // Whatever the setup queued is handled here, so the counts a test notes at its start don't
        // pick up leftovers.
        testing::pumpEvents();
    }

    // Members are destroyed in reverse order, so the controllers go before the hub and the fakes
    // they refer to. Keep new members below what they use.
    testing::PowerFakes fakes;
    platform::FakePowerHubFeed* feed = nullptr;
    std::chrono::nanoseconds offset = 1'700'000'000s;
    std::shared_ptr<platform::PowerHub> hub;
    std::shared_ptr<platform::FakeDefaults> defaults = std::make_shared<platform::FakeDefaults>();
    std::unique_ptr<KeepAwakeController> awake;
    int awakeEvents = 0;
    std::unique_ptr<SleepDiagnosticsController> diary;
    testing::MemoryBatteryData batterySettings;
    std::shared_ptr<CountingSampler> sampler;
    std::unique_ptr<BatteryController> battery;
};

// The journal is read right after quit() with no event loop turn between, so all three entries
// have to be written before quit() returns.
TEST_F(PowerHubSubscribersTest, aQuitNotesTheSessionsEndBeforeTheQuitAndNothingAfterIt) {
    ASSERT_TRUE(awake->startSession(KeepAwakeLength::duration(3600)));
    ASSERT_TRUE(feed->running);
    // Noted after the session has started, so only a lock requested during or after the quit would
    // change the count.
    const qsizetype locks = feed->lockRequests.size();

    hub->quit();
    QList<Kind> recorded = testing::kinds(diary->journal());
    // Guards the slice below, which takes the last three entries and ignores what the setup
    // recorded before them.
    ASSERT_GE(recorded.size(), 3);
    EXPECT_EQ(recorded.mid(recorded.size() - 3),
              (QList<Kind>{Kind::sessionStarted, Kind::sessionEnded, Kind::recordingStopped}));
    EXPECT_TRUE(awake->sessions().isEmpty());

    // The application tears down: keep-awake changes again, and is switched off and on by its module.
    awake->setEnabled(false);
    // Switching keep-awake on again is what could restart the recording or take a new delay lock.
    // The events are pumped afterwards so that a late reaction would show as well.
    awake->setEnabled(true);
    testing::pumpEvents();
    EXPECT_EQ(testing::kinds(diary->journal()), recorded) << "no \"Recording started\" after the quit";
    EXPECT_EQ(feed->lockRequests.size(), locks) << "no delay lock taken while quitting";
    EXPECT_EQ(feed->lockReason, QString());
}

// Journal, sessions and read count are noted once the session runs and compared by value, so a
// change that left the number of entries alone would still be caught.
TEST_F(PowerHubSubscribersTest, aStormOfClockNudgesChangesNothing) {
    ASSERT_TRUE(awake->startSession(KeepAwakeLength::duration(3600)));
    const SleepDiagnosticJournal journal = diary->journal();
    const int reads = sampler->reads;
    const QList<KeepAwakeSession> sessions = awake->sessions();

    // 0.5 ms ten times a second for over a quarter of an hour, each its own burst: 5 s in all.
    for (int i = 0; i < 10'000; ++i) {
        // Each step is reported by itself, so every nudge is tiny while their sum reaches 5 s.
        // Anything that added them up would have a change to report at the end.
        offset += 500us;
        hub->clockWasSet();
    }
    testing::pumpEvents();
    EXPECT_EQ(diary->journal(), journal);
    EXPECT_EQ(awakeEvents, 0) << "the rules hear clock changes from keep-awake";
    EXPECT_EQ(awake->sessions(), sessions);
    EXPECT_EQ(sampler->reads, reads);

    // One jump of 90 s shows that the silence above came from the size of the steps and not from a
    // broken connection. All three subscribers have to react to it, keep-awake and the battery
    // monitor exactly once.
    offset += 90s;
    hub->clockWasSet();
    testing::pumpEvents();
    EXPECT_EQ(testing::kinds(diary->journal()).last(), Kind::clockChanged);
    EXPECT_EQ(awakeEvents, 1);
    EXPECT_EQ(sampler->reads, reads + 1) << "a real clock change reads the battery again";
}

} // namespace
} // namespace talvorn
