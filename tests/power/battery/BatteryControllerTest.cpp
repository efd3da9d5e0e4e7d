/*
 * Follows the battery controller through its whole cycle: switching on, timed reads, sleep and
 * wake, alerts, and switching off. The fixture scripts the readings and owns a fake clock, so time
 * moves only when a test advances it, and answers that come through the event loop need a settle()
 * before they are checked. Some tests let the controller read by itself, others hand it a reading
 * through applySample(). Accepted readings feed the snapshot, the recent list with its segments,
 * the alerts and the charge control callbacks.
 */
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/battery/BatteryHistoryController.h"
#include "TALVORN/power/battery/BatterySampling.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakePowerEvents.h"
#include "platform/testing/FakeUserProcesses.h"
#include "tests/power/battery/BatteryTestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPromise>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Answers each read with the next scripted reading, or holds it until the test releases it.
class ScriptedSampler final : public BatterySampling {
public:
    // The promise joins the held list in both modes. Without hold it is fulfilled before the
    // future is returned, so the caller receives one that is already finished.
    QFuture<BatterySnapshot> snapshot() override {
        ++reads;
        auto promise = std::make_shared<QPromise<BatterySnapshot>>();
        promise->start();
        held.append(promise);
        if (!hold)
            releaseAll();
        return promise->future();
    }
    void releaseAll() {
        // Empties the member before the loop. A finished promise may lead to another read, which
        // then joins a fresh list instead of changing the one being walked.
        for (const auto& promise : std::exchange(held, {})) {
            // The reading is made at release, not at request. A test can therefore change `next`
            // while a read is held, and the capture time is that of the release.
            promise->addResult(next ? next() : BatterySnapshot{});
            promise->finish();
        }
    }
    std::function<BatterySnapshot()> next;
    QList<std::shared_ptr<QPromise<BatterySnapshot>>> held;
    bool hold = false;
    int reads = 0;
};

// The controller is declared last, so it is destroyed first, while the events and the clock it
// refers to still exist.
class BatteryControllerTest : public ::testing::Test {
protected:
    BatteryControllerTest() {
        sampler->next = [this] { return reading(); };
        controller = std::make_unique<BatteryController>(BatteryController::Dependencies{
            settings, sampler, &events, clock,
            [this] { return std::chrono::duration<double>(clock.continuousNow()).count(); }, [this] { ++invalidations; }, notifications,
            archive, true, [this] { return externalDisplay; }, processes});
        // The first callback counts disconnects from charge control. The second counts the
        // readings passed on and keeps the last external display flag.
        controller->setChargeControl({[this] { ++disconnects; },
                                      [this](const BatterySnapshot&, bool external, const QDateTime&) {
                                          ++chargeReadings;
                                          lastExternalDisplay = external;
                                      }});
    }

    // A positive age dates the reading back from the fake clock, so by default it was captured
    // just now.
    BatterySnapshot reading(int level = 60, std::optional<bool> external = false, int ageSeconds = 0) const {
        BatterySnapshot s;
        s.capturedAt = clock.wallNow().addSecs(-ageSeconds);
        s.isPresent = true;
        s.percentage = level;
        s.isCharging = false;
        s.isExternalPower = external;
        s.temperatureCelsius = 30;
        return s;
    }

    // A finished future is taken up through the event loop, and one step may queue the next, hence
    // several turns.
    static void settle() {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    void advance(std::chrono::milliseconds by) {
        clock.advance(by);
        settle();
    }

    testing::MemoryBatteryData settings;
    std::shared_ptr<ScriptedSampler> sampler = std::make_shared<ScriptedSampler>();
    platform::FakePowerEvents events;
    platform::FakeContinuousClock clock;
    std::shared_ptr<testing::RecordingNotifications> notifications = std::make_shared<testing::RecordingNotifications>();
    std::shared_ptr<testing::MemoryArchiving> archive = std::make_shared<testing::MemoryArchiving>();
    std::shared_ptr<platform::FakeUserProcesses> processes = std::make_shared<platform::FakeUserProcesses>();
    int invalidations = 0;
    int disconnects = 0;
    int chargeReadings = 0;
    bool externalDisplay = false;
    bool lastExternalDisplay = false;
    std::unique_ptr<BatteryController> controller;
};

TEST_F(BatteryControllerTest, SwitchingOnReadsAtOnceThenEveryFifteenSecondsAfterEachRead) {
    EXPECT_EQ(controller->monitoringState(), MonitoringState::off);
    // Holding the read makes the state between request and answer visible; otherwise it would be
    // over by the first check.
    sampler->hold = true;
    controller->setEnabled(true, false);
    EXPECT_EQ(controller->monitoringState(), MonitoringState::waiting);
    EXPECT_TRUE(controller->isRefreshing());
    EXPECT_EQ(sampler->reads, 1);
    sampler->releaseAll();
    settle();
    EXPECT_EQ(controller->monitoringState(), MonitoringState::monitoring);
    EXPECT_FALSE(controller->isRefreshing());
    EXPECT_TRUE(controller->isNextReadScheduled());
    sampler->hold = false;
    // One millisecond short of the interval there is no new read; the next millisecond brings it.
    advance(std::chrono::milliseconds(14999));
    EXPECT_EQ(sampler->reads, 1);
    advance(std::chrono::milliseconds(1));
    EXPECT_EQ(sampler->reads, 2);
    // Two reads have run, but the power events were started just once.
    EXPECT_EQ(events.startCount(), 1);
}

TEST_F(BatteryControllerTest, FreshnessAcceptsFortyFiveSecondsAndOneSecondAhead) {
    controller->setEnabled(true, false);
    settle();
    const struct {
        int ageMilliseconds;
        bool accepted;
    } cases[] = {{45000, true}, {45500, false}, {-1000, true}, {-1500, false}};
    for (const auto& c : cases) {
        // Moves on by a minute, so that a case does not depend on the reading accepted or refused
        // before it.
        advance(std::chrono::milliseconds(60000));
        BatterySnapshot s = reading();
        // A negative age puts the capture time ahead of the clock: -1000 is one second in the
        // future and still accepted, -1500 is not.
        s.capturedAt = clock.wallNow().addMSecs(-c.ageMilliseconds);
        // Taken after the clock has moved, so a change found below comes from the refused reading
        // and not from the controller's own reads.
        const QUuid before = controller->segment();
        controller->applySample(s);
        EXPECT_EQ(controller->snapshot().has_value(), c.accepted) << c.ageMilliseconds;
        if (!c.accepted) {
            EXPECT_NE(controller->segment(), before);
            EXPECT_EQ(controller->monitoringState(), MonitoringState::unavailable);
        }
    }
}

TEST_F(BatteryControllerTest, RepeatsChangeNothingAndGapsOrPowerChangesStartSegments) {
    controller->setEnabled(true, false);
    settle();
    const qsizetype afterFirst = controller->recent().size();
    const QUuid segment = controller->segment();
    // Hands in the very reading already held, with the same capture time, so no second point may
    // appear.
    controller->applySample(controller->snapshot().value());
    EXPECT_EQ(controller->recent().size(), afterFirst);

    advance(std::chrono::milliseconds(4000));
    controller->applySample(reading());
    EXPECT_EQ(controller->recent().size(), afterFirst) << "4 s apart in one segment";
    EXPECT_EQ(controller->segment(), segment);

    advance(std::chrono::milliseconds(1000));
    // Five seconds after the first point, and now on external power. The change both starts a
    // segment and adds a point.
    controller->applySample(reading(60, true));
    EXPECT_NE(controller->segment(), segment) << "the charger was plugged in";
    EXPECT_EQ(controller->recent().size(), afterFirst + 1);

    const QUuid pluggedIn = controller->segment();
    advance(std::chrono::milliseconds(46000));
    controller->applySample(reading(60, true));
    EXPECT_NE(controller->segment(), pluggedIn) << "a 46-second gap";
}

TEST_F(BatteryControllerTest, TheRecentListKeepsAnHourAndAtMost901Points) {
    controller->setEnabled(true, false);
    settle();
    sampler->hold = true; // the own reads stop after the next one, so only these readings count
    for (int i = 0; i < 950; ++i) {
        advance(std::chrono::milliseconds(5000));
        controller->applySample(reading());
    }
    // An hour is 3600 s, and at one point per 5 s that makes 720 steps, so 721 points with both
    // ends. The 950 readings span 4750 s, enough to push the oldest out.
    EXPECT_EQ(controller->recent().size(), 721) << "the hour bound, both ends included, comes first";
    // Switching off empties the list, so the second half starts from nothing.
    controller->setEnabled(false, false);
    controller->setEnabled(true, false);
    settle();
    for (int i = 0; i < 950; ++i) {
        clock.advance(std::chrono::milliseconds(1000));
        BatterySnapshot s = reading();
        // Points one second apart in one segment would be too close to be kept. Alternating the
        // power source gives every reading a segment of its own, and 950 s stay within the hour,
        // so the limit on the number of points decides.
        s.isExternalPower = i % 2 == 0; // every reading a new segment
        controller->applySample(s);
    }
    EXPECT_EQ(controller->recent().size(), BatteryController::mostRecentPoints);
}

TEST_F(BatteryControllerTest, AReadingDatedBeforeThePreviousEmptiesTheRecentList) {
    controller->setEnabled(true, false);
    settle();
    advance(std::chrono::milliseconds(10000));
    controller->applySample(reading());
    ASSERT_EQ(controller->recent().size(), 2);
    const QUuid segment = controller->segment();
    // Dated five seconds before the present, hence before the point just added. The list starts
    // over with this reading alone, but the segment carries on.
    controller->applySample(reading(60, false, 5));
    ASSERT_EQ(controller->recent().size(), 1);
    EXPECT_EQ(controller->segment(), segment);
}

TEST_F(BatteryControllerTest, AlertsFireOncePerIncidentAndAreDeliveredOnlyWithNotificationsOn) {
    BatteryPreferences p;
    p.lowAlert = true;
    p.lowPercentage = 20;
    controller->setPreferences(p);
    // Notifications are still off in these preferences, so the first event is listed without being
    // delivered.
    sampler->next = [this] { return reading(18); };
    controller->setEnabled(true, false);
    settle();
    ASSERT_EQ(controller->events().size(), 1);
    EXPECT_TRUE(notifications->delivered.isEmpty());
    advance(std::chrono::milliseconds(15000));
    EXPECT_EQ(controller->events().size(), 1) << "the incident is still open";

    // 26 is above the recovery level of 25 and closes the incident, which the relapse to 19 needs
    // in order to fire again.
    sampler->next = [this] { return reading(26); };
    advance(std::chrono::milliseconds(15000));
    p.notifications = true;
    controller->setPreferences(p);
    sampler->next = [this] { return reading(19); };
    advance(std::chrono::milliseconds(15000));
    EXPECT_EQ(controller->events().size(), 1) << "within 900 s of the first firing";
    // 60 steps of 15 s reach from 45 s to 945 s after the first firing. The reading at 900 s
    // fires, and the remaining ones fall into the incident it opened, so the total is two.
    for (int i = 0; i < 60; ++i)
        advance(std::chrono::milliseconds(15000));
    ASSERT_EQ(controller->events().size(), 2);
    ASSERT_EQ(notifications->delivered.size(), 1);
    // The newest event comes first in the list, and it is the one fired after notifications were
    // turned on.
    EXPECT_EQ(notifications->delivered[0].id, controller->events()[0].id);
}

TEST_F(BatteryControllerTest, AFailedDeliveryIsReportedAndTheEventStaysListed) {
    BatteryPreferences p;
    p.lowAlert = true;
    p.notifications = true;
    controller->setPreferences(p);
    // Set before switching on, because the first reading already fires and tries to deliver.
    notifications->deliveryFails = true;
    sampler->next = [this] { return reading(10); };
    controller->setEnabled(true, false);
    settle();
    EXPECT_EQ(controller->notificationError(), BatteryController::deliveryFailedMessage);
    EXPECT_EQ(controller->events().size(), 1);
}

TEST_F(BatteryControllerTest, SleepPausesAndDisconnectsChargeControlAndWakeWaitsForTheNextReading) {
    controller->setEnabled(true, false);
    settle();
    ASSERT_TRUE(controller->snapshot());
    const qint64 generation = controller->generation();
    // The effects are checked without settling: sleep has to take hold while the event is being
    // handled.
    events.send(platform::PowerEvent::sleep);
    EXPECT_EQ(controller->monitoringState(), MonitoringState::sleeping);
    EXPECT_FALSE(controller->snapshot());
    EXPECT_EQ(disconnects, 1);
    EXPECT_FALSE(controller->isNextReadScheduled());
    // The higher generation marks a read begun before the sleep as outdated.
    EXPECT_GT(controller->generation(), generation);
    const int reads = sampler->reads;
    // Four read intervals long, so a timer left running would show up as a further read.
    advance(std::chrono::milliseconds(60000));
    EXPECT_EQ(sampler->reads, reads) << "no reads while asleep";

    // Keeps the read after waking open; the snapshot from before the sleep must not stand in for
    // it.
    sampler->hold = true;
    events.send(platform::PowerEvent::wake);
    EXPECT_EQ(controller->monitoringState(), MonitoringState::waiting);
    EXPECT_GE(invalidations, 1);
    sampler->releaseAll();
    settle();
    EXPECT_EQ(controller->monitoringState(), MonitoringState::monitoring);
}

TEST_F(BatteryControllerTest, AReadOvertakenByANewGenerationIsDroppedAndReadAgain) {
    sampler->hold = true;
    controller->setEnabled(true, false);
    ASSERT_EQ(sampler->held.size(), 1);
    // Starts a new generation while the first read is still held. Reads do not overlap, so the
    // next one has to wait for this one to end.
    events.send(platform::PowerEvent::clockChanged);
    EXPECT_EQ(sampler->reads, 1) << "no second read while the first runs";
    // The outdated read would deliver 42 as well. That the snapshot stays empty after the release
    // shows that the answer was dropped.
    sampler->next = [this] { return reading(42); };
    sampler->releaseAll();
    settle();
    EXPECT_FALSE(controller->snapshot()) << "the stale read is not applied";
    // The replacement is held too, since hold is still on, which leaves time to check that nothing
    // was applied yet.
    EXPECT_EQ(sampler->reads, 2);
    sampler->releaseAll();
    settle();
    ASSERT_TRUE(controller->snapshot());
    EXPECT_EQ(controller->snapshot()->percentage, 42);
}

TEST_F(BatteryControllerTest, SwitchingOffKeepsEventsAndCompetitorsAndDisconnects) {
    processes->set({101, 1, 1000, QStringLiteral("asusd"), false});
    processes->set({102, 1, 1000, QStringLiteral("bash"), false});
    BatteryPreferences p;
    p.lowAlert = true;
    controller->setPreferences(p);
    sampler->next = [this] { return reading(5); };
    controller->setEnabled(true, false);
    settle();
    // Of the two running processes only asusd counts as a competing controller; bash is there to
    // show that others are passed over.
    EXPECT_EQ(controller->competingControllers(), QStringList{QStringLiteral("asusd")});
    EXPECT_EQ(chargeReadings, 1);
    controller->setEnabled(false, false);
    EXPECT_EQ(controller->monitoringState(), MonitoringState::off);
    EXPECT_EQ(disconnects, 1);
    // The recent points go with the monitoring, while the events and the competing controllers
    // below outlive it.
    EXPECT_TRUE(controller->recent().isEmpty());
    EXPECT_EQ(controller->events().size(), 1);
    EXPECT_EQ(controller->competingControllers(), QStringList{QStringLiteral("asusd")});
    EXPECT_FALSE(events.isRunning());
}

TEST_F(BatteryControllerTest, TheStatisticsSourceStartsNoOwnReads) {
    int shared = 0;
    controller->setOnRefreshShared([&] { ++shared; });
    // The second argument selects the shared statistics source: the controller asks for a refresh
    // through the callback instead of reading the sampler.
    controller->setEnabled(true, true);
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(sampler->reads, 0);
    controller->setStatisticsRefreshing(true);
    EXPECT_TRUE(controller->isRefreshing());
    events.send(platform::PowerEvent::sleep);
    // While asleep, a report that the statistics are refreshing must not make the controller look
    // busy.
    controller->setStatisticsRefreshing(true);
    EXPECT_FALSE(controller->isRefreshing());
}

TEST_F(BatteryControllerTest, CurrentTemperatureExpiresAfterFortyFiveSeconds) {
    controller->setEnabled(true, false);
    settle();
    // Holds back the controller's own reads, so that no newer reading can renew the temperature
    // while the clock advances.
    sampler->hold = true;
    EXPECT_TRUE(controller->hasCurrentTemperature());
    // Exactly 45 s still counts as current; the check one second later does not.
    clock.advance(std::chrono::milliseconds(45000));
    EXPECT_TRUE(controller->hasCurrentTemperature());
    clock.advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(controller->hasCurrentTemperature());
}

TEST_F(BatteryControllerTest, UnreadableStoredPreferencesAreKeptBeforeAChangeOverwritesThem) {
    // A string where a boolean belongs makes the whole record unreadable, so the controller starts
    // from the defaults.
    settings.values.insert(QStringLiteral("preferences"), QByteArrayLiteral("{\"recordsHistory\": \"yes\"}"));
    // A controller of its own is needed because the fixture's was built before the broken record
    // was stored.
    BatteryController fresh(BatteryController::Dependencies{settings, sampler, nullptr, clock, {}, {}, notifications,
                                                            archive, false, {}, nullptr});
    EXPECT_EQ(fresh.preferences(), BatteryPreferences{});
    BatteryPreferences p;
    p.showInMenuBar = true;
    // The first change overwrites the stored record, so the unreadable bytes have to be copied to
    // the recovery key before that.
    fresh.setPreferences(p);
    EXPECT_EQ(settings.values.value(QStringLiteral("preferences.recovery")),
              QByteArrayLiteral("{\"recordsHistory\": \"yes\"}"));
    EXPECT_EQ(BatteryPreferences::load(settings), p);
    BatteryPreferences again = p;
    // 3 is under the smallest limit allowed and is raised to 5 instead of being refused.
    again.lowPercentage = 3;
    fresh.setPreferences(again);
    EXPECT_EQ(fresh.preferences().lowPercentage, 5);
    EXPECT_EQ(settings.values.value(QStringLiteral("preferences.recovery")),
              QByteArrayLiteral("{\"recordsHistory\": \"yes\"}"))
        << "a readable record is not copied over the kept one";
}

TEST_F(BatteryControllerTest, ExternalDisplayIsPassedToChargeAutomation) {
    // Set before switching on, because the first reading already passes the flag on to charge
    // control.
    externalDisplay = true;
    controller->setEnabled(true, false);
    settle();
    EXPECT_TRUE(lastExternalDisplay);
}

} // namespace
} // namespace talvorn
