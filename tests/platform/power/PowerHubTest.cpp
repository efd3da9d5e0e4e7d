/*
 * Drives a PowerHub through a fake feed and a clock offset that the tests move by hand, so no bus
 * or real clock takes part. A test subscribes, starts the subscription and then calls the hub's
 * entry points itself, as a feed would: upowerFetched, upowerChanged, clockWasSet, prepareForSleep
 * and quit. The outcome is read in two places: the events collected by the subscribers' callbacks,
 * and the starts and delay-lock requests recorded by the fake. The order of calls matters, since a
 * clock step is measured from the previous clockWasSet and nothing is delivered once quit has run.
 */
#include "platform/power/PowerHub.h"
#include "platform/power/PowerSourceLinux.h"
#include "platform/testing/FakePowerHubFeed.h"

#include <QVariantMap>
#include <gtest/gtest.h>

namespace talvorn::platform {
namespace {

using namespace std::chrono_literals;
using Subscriber = PowerHub::Subscriber;

class PowerHubTest : public ::testing::Test {
protected:
    PowerHubTest() {
        auto owned = std::make_unique<FakePowerHubFeed>();
        // The raw pointer has to be taken before the move empties `owned`. From then on the hub
        // owns the fake, so `feed` must not be used once the hub is gone.
        feed = owned.get();
        // The lambda reads `offset` afresh on each call, so a test sets the wall clock by changing
        // the member and then calling clockWasSet().
        hub = std::make_shared<PowerHub>(std::move(owned), [this] { return offset; });
    }

    // A subscriber that notes what it heard, with its name, in `heard`.
    std::unique_ptr<PowerEvents> listener(Subscriber subscriber, const QString& name, const QString& purpose) {
        auto events = hub->subscribe(subscriber, purpose);
        events->setOnEvent([this, name](PowerEvent event) { heard.append({name, event}); });
        return events;
    }

    FakePowerHubFeed* feed = nullptr;
    std::chrono::nanoseconds offset = 1'700'000'000s;
    std::shared_ptr<PowerHub> hub;
    QList<std::pair<QString, PowerEvent>> heard;
};

TEST_F(PowerHubTest, subscribersHearInTheFixedOrderWhateverOrderTheyStarted) {
    auto diary = listener(Subscriber::diary, "diary", "Note the sleep in the sleep diary");
    auto battery = listener(Subscriber::battery, "battery", "Pause battery sampling");
    auto awake = listener(Subscriber::keepAwake, "awake", "End keep-awake sessions");
    ASSERT_TRUE(diary->start());
    ASSERT_TRUE(battery->start());
    ASSERT_TRUE(awake->start());
    EXPECT_EQ(feed->starts, 1) << "one feed for every subscriber";

    hub->prepareForSleep(true);
    hub->quit();
    // Started as diary, battery, awake, but told as awake, battery, diary, on the sleep and on the
    // quit alike.
    const QList<std::pair<QString, PowerEvent>> expected{
        {"awake", PowerEvent::sleep}, {"battery", PowerEvent::sleep}, {"diary", PowerEvent::sleep},
        {"awake", PowerEvent::quit},  {"battery", PowerEvent::quit},  {"diary", PowerEvent::quit}};
    EXPECT_EQ(heard, expected);
}

TEST_F(PowerHubTest, aReadingTakenOnTheAnnouncementSeesTheValueThatCausedIt) {
    const PowerSourceLinux source(hub, QStringLiteral("/nonexistent"));
    // Delivered before the subscription exists, so `seen` holds the two changes below and not this
    // first value.
    hub->upowerFetched(PowerHub::UPowerObject::manager, {{"OnBattery", false}});
    auto awake = hub->subscribe(Subscriber::keepAwake, "End keep-awake sessions");
    QList<std::optional<bool>> seen;
    // The hub has to store the new value before it tells anyone. Were it the other way round, the
    // first change would still read as external power and `seen` would begin with true.
    awake->setOnEvent([&](PowerEvent) { seen.append(source.read().isExternalPower); });
    ASSERT_TRUE(awake->start());

    hub->upowerChanged(PowerHub::UPowerObject::manager, {{"OnBattery", true}});
    hub->upowerChanged(PowerHub::UPowerObject::manager, {{"OnBattery", false}});
    EXPECT_EQ(seen, (QList<std::optional<bool>>{false, true}));
}

TEST_F(PowerHubTest, anEarlierChangeSignalWinsOverTheFirstFullAnswer) {
    hub->upowerChanged(PowerHub::UPowerObject::manager, {{"OnBattery", true}});
    // A full answer can be older than a signal that arrived before it, so a property already known
    // from a signal is kept: OnBattery stays true and external power reads false.
    hub->upowerFetched(PowerHub::UPowerObject::manager, {{"OnBattery", false}, {"LidIsClosed", false}});
    ASSERT_TRUE(hub->upowerReading());
    EXPECT_EQ(hub->upowerReading()->isExternalPower, false);
}

// Each burst the feed coalesced is judged by its own step, so nudges never add up to a change.
TEST_F(PowerHubTest, eachBurstOfClockSettingsIsJudgedByItsOwnStep) {
    auto awake = listener(Subscriber::keepAwake, "awake", "End keep-awake sessions");
    ASSERT_TRUE(awake->start());
    // A host that nudges the clock by half a millisecond, one burst at a time: 5 s in all.
    for (int i = 0; i < 10'000; ++i) {
        // Measured from the last reported change instead, these steps would reach a full second
        // after 2,000 rounds and be announced.
        offset += 500us;
        hub->clockWasSet();
    }
    EXPECT_TRUE(heard.isEmpty()) << "10,000 nudges of 0.5 ms are no clock change";

    // One burst whose settings add up to a second.
    for (int i = 0; i < 4; ++i)
        offset += 250ms;
    // Four steps of 250 ms make exactly 1,000 ms, which counts; the 999 ms further down does not.
    // The limit is one second, inclusive.
    hub->clockWasSet();
    EXPECT_EQ(heard.size(), 1) << "a burst that moves the clock by a second is one change";
    hub->clockWasSet();
    EXPECT_EQ(heard.size(), 1) << "the kernel's report again, with no step since, is none";

    offset -= 999ms;
    hub->clockWasSet();
    EXPECT_EQ(heard.size(), 1) << "just under a second back is none";
    // The 999 ms step went unreported but still moved the base, so this step is judged as 3,600 s
    // and not 3,600.999 s.
    offset -= 3600s;
    hub->clockWasSet();
    EXPECT_EQ(heard.size(), 2) << "a real step back is one change";
}

TEST_F(PowerHubTest, oneDelayLockNamesWhatTheRunningSubscribersDo) {
    auto awake = hub->subscribe(Subscriber::keepAwake, "End keep-awake sessions");
    auto battery = hub->subscribe(Subscriber::battery, "Pause battery sampling");
    auto diary = hub->subscribe(Subscriber::diary, "Note the sleep in the sleep diary");
    EXPECT_EQ(feed->lockReason, QString()) << "no lock while nobody listens";

    ASSERT_TRUE(battery->start());
    EXPECT_EQ(feed->lockReason, "Pause battery sampling before sleep");
    ASSERT_TRUE(awake->start());
    ASSERT_TRUE(diary->start());
    // The purposes are joined in the fixed order, not the order of starting, and those after the
    // first lose their capital letter.
    EXPECT_EQ(feed->lockReason,
              "End keep-awake sessions, pause battery sampling and note the sleep in the sleep diary before sleep");

    hub->prepareForSleep(true);
    EXPECT_EQ(feed->lockReason, QString()) << "let go once everyone handled the sleep";
    // Counted after the release, so the difference of one below is the request made on the wake.
    const qsizetype requests = feed->lockRequests.size();
    hub->prepareForSleep(false);
    EXPECT_EQ(feed->lockRequests.size(), requests + 1) << "taken again on the wake";

    awake->stop();
    battery->stop();
    diary->stop();
    EXPECT_EQ(feed->lockReason, QString());
    EXPECT_FALSE(feed->running);
}

TEST_F(PowerHubTest, nothingTakesTheLockOrHearsAnythingAfterTheQuit) {
    auto awake = hub->subscribe(Subscriber::keepAwake, "End keep-awake sessions");
    auto diary = listener(Subscriber::diary, "diary", "Note the sleep in the sleep diary");
    ASSERT_TRUE(diary->start());
    // Keep-awake stops watching as it ends its sessions on the quit, and starts again for a rule.
    awake->setOnEvent([&](PowerEvent) {
        // This alters the set of running subscribers while the hub is still passing the quit
        // along. The diary comes later in the order and must hear its quit all the same.
        awake->stop();
        awake->start();
    });
    ASSERT_TRUE(awake->start());
    const qsizetype requests = feed->lockRequests.size();

    hub->quit();
    EXPECT_EQ(feed->lockRequests.size(), requests) << "no lock taken while quitting";
    EXPECT_EQ(feed->lockReason, QString());
    diary->stop();
    // Starting after the quit still reports success, so callers need no special case for it; it
    // merely takes no lock.
    EXPECT_TRUE(diary->start());
    EXPECT_EQ(feed->lockReason, QString());

    hub->upowerChanged(PowerHub::UPowerObject::manager, {{"OnBattery", true}});
    hub->prepareForSleep(true);
    // Ten seconds is well past the one-second limit, so silence here can only come from the quit.
    offset += 10s;
    hub->clockWasSet();
    EXPECT_EQ(heard, (QList<std::pair<QString, PowerEvent>>{{"diary", PowerEvent::quit}}));
}

TEST_F(PowerHubTest, aFeedThatCannotStartFailsTheStartAndTakesNoLock) {
    // Has to be set before the first start(), because that is the call that starts the feed.
    feed->startFails = true;
    auto awake = hub->subscribe(Subscriber::keepAwake, "End keep-awake sessions");
    EXPECT_FALSE(awake->start());
    EXPECT_FALSE(awake->isRunning());
    EXPECT_TRUE(feed->lockRequests.isEmpty());
}

} // namespace
} // namespace talvorn::platform
