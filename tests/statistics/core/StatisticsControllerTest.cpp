/*
 * Runs the statistics controller against a fake clock, sampler, lifecycle monitor and notifier,
 * and checks when it reads, what it keeps and what it drops. Time passes only when a test advances
 * the clock, and results arrive through the Qt event loop, so both have to be driven: advance,
 * then process events. The sampler notes the time of each request, from which the tests work out
 * the reading interval. Lifecycle events are raised by calling the handler the controller gave the
 * monitor. The preferences store is the real one on top of fake defaults.
 */
#include "TALVORN/statistics/core/StatisticsAlertsController.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/core/StatisticsPreferencesStore.h"

#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QPromise>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;
using namespace std::chrono_literals;

// A sampler whose reads answer at once, or are held until the test releases them; it logs what it
// was asked at which continuous time.
class FakeSampler final : public StatisticsSampling {
public:
    explicit FakeSampler(platform::FakeContinuousClock& clock) : m_clock(clock) {}

    struct Asked {
        double at;
        bool storage;
        StatisticsScope scope;
    };
    std::vector<Asked> asked;
    // While set, requests pile up in `held` and stay unanswered until release(), which lets a test
    // change things during a read.
    bool hold = false;
    bool externalPower = true;
    QList<DiskActivityCounter> disks;
    // Shared ownership keeps each promise alive after sample() returns. A QPromise destroyed
    // before it finishes cancels its future, and the read could then not be answered later.
    std::vector<std::shared_ptr<QPromise<std::optional<RawStatisticsSample>>>> held;

    QFuture<std::optional<RawStatisticsSample>> sample(bool storage, StatisticsScope scope, platform::HardwarePreferences,
                                                      std::shared_ptr<std::atomic_bool>) override {
        // The time is noted when the read is asked for. A held sample is made only on release, so
        // its own uptime can be later than this.
        const double now = std::chrono::duration<double>(m_clock.continuousNow()).count();
        asked.push_back({now, storage, scope});
        auto promise = std::make_shared<QPromise<std::optional<RawStatisticsSample>>>();
        promise->start();
        if (hold) {
            held.push_back(promise);
        } else {
            promise->addResult(make());
            promise->finish();
        }
        return promise->future();
    }
    RawStatisticsSample make() {
        RawStatisticsSample sample;
        sample.capturedAt = m_clock.wallNow();
        sample.uptime = std::chrono::duration<double>(m_clock.continuousNow()).count();
        ++m_ticks;
        // The counters are running totals, so the load comes from the difference between two
        // samples: each step adds 95 busy and 5 idle ticks, a load of 0.95. That is above the 90 %
        // alert limit, and the first sample alone gives no load.
        sample.cpu = QList<CPUTicks>{{quint32(m_ticks * 95), 0, quint32(m_ticks * 5), 0}};
        sample.battery.isExternalPower = externalPower;
        // With no disks listed the sample carries no disk reading at all, which differs from a
        // reading with an empty list.
        if (!disks.isEmpty())
            sample.diskActivity = DiskActivitySample{sample.capturedAt, sample.uptime, disks, 0, false};
        return sample;
    }
    void release() {
        // The list is moved out first because an answer can lead the controller to ask again. That
        // new request lands in the emptied `held` and waits for the next release() instead of
        // growing the vector being looped over.
        auto pending = std::move(held);
        held.clear();
        for (auto& promise : pending) {
            promise->addResult(make());
            promise->finish();
        }
    }

private:
    platform::FakeContinuousClock& m_clock;
    quint32 m_ticks = 0;
};

class FakeMonitor final : public StatisticsLifecycleMonitoring {
public:
    // Tests call this directly to raise an event. It must be set by the controller's constructor,
    // as one test raises an event on a controller that was never enabled, and calling an empty
    // std::function throws.
    std::function<void(Event)> handler;
    bool running = false;
    void setHandler(std::function<void(Event)> h) override { handler = std::move(h); }
    void start() override { running = true; }
    void stop() override { running = false; }
};

// Answers at once with success and keeps the events, so a test can count the notifications posted.
class QuietDeliverer final : public StatisticsNotificationDelivering {
public:
    QFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>> requestPermission(bool) override {
        return QtFuture::makeReadyFuture(
            std::expected<StatisticsNotificationPermission, StatisticsNotificationError>(StatisticsNotificationPermission::allowed));
    }
    QFuture<std::expected<void, StatisticsNotificationError>> deliver(const StatisticsAlertEvent& event) override {
        delivered.append(event);
        return QtFuture::makeReadyFuture(std::expected<void, StatisticsNotificationError>());
    }
    QList<StatisticsAlertEvent> delivered;
};

// The order of the members matters: they are built from top to bottom and destroyed in reverse.
// The controller holds on to the others, so it comes last and is gone before anything it uses.
struct Fixture {
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore store{defaults};
    FakeSampler sampler{clock};
    FakeMonitor monitor;
    QuietDeliverer deliverer;
    StatisticsAlertsController alerts{deliverer};
    StatisticsController controller{{store, sampler, monitor, clock, alerts}};

    void settle() {
        // One pass may not be enough, as handling a result can post further events. Five passes
        // let such a chain finish.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Advances the continuous clock one second at a time, letting each read finish.
    void run(std::chrono::seconds length) {
        // Small steps with a settle after each let a read finish and the next wait begin before
        // more time passes, so request times are right to the second.
        for (auto s = 0s; s < length; ++s) {
            clock.advance(1s);
            settle();
        }
    }
    // The seconds between consecutive reads, from `from` on.
    std::vector<double> spacing(size_t from = 1) const {
        std::vector<double> gaps;
        // `from` is the index of the later read of the first pair. It is raised to at least 1
        // because `i - 1` would wrap around at 0. With fewer than two reads the result is empty.
        for (size_t i = std::max<size_t>(from, 1); i < sampler.asked.size(); ++i)
            gaps.push_back(sampler.asked[i].at - sampler.asked[i - 1].at);
        return gaps;
    }
};

std::vector<double> repeated(double value, size_t count) { return std::vector<double>(count, value); }

TEST(StatisticsControllerTest, ALiveViewerReadsEveryTwoSecondsAlsoWithoutABattery) {
    Fixture f;
    f.sampler.externalPower = true;
    f.controller.setEnabled(true);
    f.controller.addLiveViewer(QUuid::createUuid());
    f.settle();
    EXPECT_EQ(f.controller.monitoringState(), MonitoringState::monitoring);
    f.run(10s);
    // Six reads, at 0, 2, 4, 6, 8 and 10 s from the start, make five gaps. The viewer added right
    // after switching on causes no extra read.
    EXPECT_EQ(f.spacing(), repeated(2, 5));
    EXPECT_TRUE(f.sampler.asked.front().storage);
    EXPECT_TRUE(f.sampler.asked.back().scope.hardware);
}

TEST(StatisticsControllerTest, TheFirstDiskIsChosenUntilTheUserPicksAnotherListedOne) {
    Fixture f;
    f.sampler.disks = {{QStringLiteral("259:1"), QStringLiteral("Samsung SSD"), QStringLiteral("nvme0n1"), false, 0, 0},
                       {QStringLiteral("8:2"), QStringLiteral("USB Disk"), QStringLiteral("sda"), true, 0, 0}};
    int changes = 0;
    // Connected before the controller is enabled, so that the automatic first choice is counted
    // too.
    QObject::connect(&f.controller, &StatisticsController::diskSelectionChanged, &f.controller, [&changes] { ++changes; });
    f.controller.setEnabled(true);
    f.controller.addLiveViewer(QUuid::createUuid());
    f.settle();
    ASSERT_TRUE(f.controller.diskSelection());
    EXPECT_EQ(*f.controller.diskSelection(),
              (DiskActivitySelection{QStringLiteral("259:1"), QStringLiteral("Samsung SSD · nvme0n1")}));
    // Neither an unlisted id nor an empty one changes the selection, and neither raises the
    // signal, as the count of 2 below confirms: one for the first choice and one for the pick of
    // 8:2.
    f.controller.selectDisk(QStringLiteral("1:1"));
    f.controller.selectDisk(QString());
    EXPECT_EQ(f.controller.diskSelection()->id, QStringLiteral("259:1"));
    f.controller.selectDisk(QStringLiteral("8:2"));
    // Further reads come in here and list 259:1 first again, yet the user's pick has to outlast
    // them.
    f.run(4s);
    EXPECT_EQ(f.controller.diskSelection()->title, QStringLiteral("USB Disk · sda"));
    EXPECT_EQ(changes, 2);
    f.controller.setEnabled(false);
    EXPECT_FALSE(f.controller.diskSelection());
}

TEST(StatisticsControllerTest, OnBatteryReadsEveryFiveSecondsAndAnAlertRuleAloneEveryTen) {
    Fixture f;
    f.sampler.externalPower = false;
    f.controller.setEnabled(true);
    const QUuid viewer = QUuid::createUuid();
    f.controller.addLiveViewer(viewer);
    f.settle();
    f.run(10s);
    // Starting at index 2 leaves out the gap between the first two reads. One remaining gap means
    // three reads in the 10 s.
    EXPECT_EQ(f.spacing(2), repeated(5, 1));
    StatisticsPreferences preferences = f.controller.preferences();
    StatisticsOptions options;
    options.alerts.cpu = true;
    preferences.advanced = options;
    f.controller.setPreferences(preferences);
    // With the last viewer gone, the CPU rule is all that still needs readings, which lowers the
    // demand to background rather than idle.
    f.controller.removeLiveViewer(viewer);
    EXPECT_EQ(f.controller.demand(), StatisticsController::Demand::background);
    f.run(10s); // the wait already running keeps its length
    const size_t before = f.sampler.asked.size();
    f.run(30s);
    // The first gap counted runs from the last read before the 30 s to the first one within them,
    // so three reads give three gaps.
    EXPECT_EQ(f.spacing(before), repeated(10, 3));
}

TEST(StatisticsControllerTest, NobodyLookingMeansOneReadAtSwitchOnThenNone) {
    Fixture f;
    f.controller.setEnabled(true);
    f.run(60s);
    // The switch-on read is the only one in 60 s, since neither a viewer nor an alert rule asks
    // for more.
    EXPECT_EQ(f.sampler.asked.size(), 1u);
    EXPECT_EQ(f.controller.demand(), StatisticsController::Demand::idle);
    // A viewer coming on screen reads at once.
    f.controller.addLiveViewer(QUuid::createUuid());
    f.settle();
    EXPECT_EQ(f.sampler.asked.size(), 2u);
}

TEST(StatisticsControllerTest, HistoryKeepsAtMostNineHundredAndOnePoints) {
    Fixture f;
    StatisticsPreferences preferences;
    preferences.intervalSeconds = 1;
    preferences.historyMinutes = 15;
    preferences.slowOnBattery = false;
    f.controller.setPreferences(preferences);
    f.controller.setEnabled(true);
    f.controller.addLiveViewer(QUuid::createUuid());
    f.run(950s);
    // 15 minutes at one point a second is 900 steps, and 900 steps have 901 end points. The 950 s
    // run goes past that, so older points must have been dropped.
    EXPECT_EQ(f.controller.history().size(), 901);
    EXPECT_TRUE(f.controller.history().last().cpu);
}

TEST(StatisticsControllerTest, AReadOvertakenByAResetIsDroppedAndAFullReadFollows) {
    Fixture f;
    f.sampler.hold = true;
    f.controller.setEnabled(true);
    ASSERT_EQ(f.sampler.held.size(), 1u);
    // The event makes the read in flight out of date. It can't be taken back, so its result is
    // thrown away on arrival and a new read, including storage, takes its place.
    f.monitor.handler(StatisticsLifecycleMonitoring::Event::volumesChanged);
    EXPECT_EQ(f.sampler.asked.size(), 1u) << "no second read while one is in flight";
    f.sampler.release();
    f.settle();
    EXPECT_FALSE(f.controller.snapshot()) << "the overtaken read is not applied";
    ASSERT_EQ(f.sampler.asked.size(), 2u);
    EXPECT_TRUE(f.sampler.asked[1].storage);
    f.sampler.release();
    f.settle();
    EXPECT_TRUE(f.controller.snapshot());

    // Switching off during a read: discarded, nothing scheduled.
    f.controller.addLiveViewer(QUuid::createUuid());
    f.settle();
    f.sampler.release();
    f.settle();
    f.clock.advance(2s);
    f.settle();
    // Makes sure a read really is in flight. Otherwise switching off below would have nothing to
    // discard.
    ASSERT_FALSE(f.sampler.held.empty());
    f.controller.setEnabled(false);
    f.sampler.release();
    f.run(10s);
    EXPECT_FALSE(f.controller.snapshot());
    EXPECT_EQ(f.controller.monitoringState(), MonitoringState::off);
    // `hold` is still set, so a read started after switching off would be sitting in this list.
    EXPECT_TRUE(f.sampler.held.empty());
}

TEST(StatisticsControllerTest, SleepWakeAndClockChanges) {
    Fixture f;
    f.controller.setEnabled(true);
    f.controller.addLiveViewer(QUuid::createUuid());
    f.run(4s);
    ASSERT_FALSE(f.controller.history().isEmpty());
    f.monitor.handler(StatisticsLifecycleMonitoring::Event::sleep);
    EXPECT_EQ(f.controller.monitoringState(), MonitoringState::sleeping);
    EXPECT_FALSE(f.controller.snapshot());
    const size_t asleep = f.sampler.asked.size();
    f.run(20s);
    EXPECT_EQ(f.sampler.asked.size(), asleep) << "nothing is read while asleep";
    // Even an explicit refresh is turned down during sleep, and the return value tells the caller
    // so.
    EXPECT_FALSE(f.controller.refresh(true));
    f.monitor.handler(StatisticsLifecycleMonitoring::Event::wake);
    f.settle();
    // Waking reads at once: only events have been processed since, and the clock has not moved.
    EXPECT_EQ(f.sampler.asked.size(), asleep + 1);
    EXPECT_EQ(f.controller.monitoringState(), MonitoringState::monitoring);

    const qsizetype points = f.controller.history().size();
    ASSERT_GT(points, 0);
    f.monitor.handler(StatisticsLifecycleMonitoring::Event::clockChanged);
    EXPECT_TRUE(f.controller.history().isEmpty());
    EXPECT_TRUE(f.controller.snapshot()) << "the snapshot stays";
    f.settle();
    // The wall clock set back: the next sample starts the history afresh.
    f.clock.setWall(f.clock.wallNow().addSecs(-3600));
    f.run(4s);
    EXPECT_LE(f.controller.history().size(), 2);

    Fixture off;
    // Sleep must not move a controller that is off to the sleeping state, from which a wake would
    // start reading.
    off.monitor.handler(StatisticsLifecycleMonitoring::Event::sleep);
    EXPECT_EQ(off.controller.monitoringState(), MonitoringState::off);
}

TEST(StatisticsControllerTest, AnUnreadableNestedSettingIsKeptAsideBeforeTheFirstSave) {
    platform::FakeDefaults defaults;
    StatisticsPreferences stored;
    stored.intervalSeconds = 5;
    QJsonObject json = stored.toJson();
    QJsonObject advanced = StatisticsOptions{}.toJson();
    // QJsonObject values are copies, so removing the key here changes nothing in `advanced` or
    // `json` until each object is put back into its parent.
    QJsonObject alerts = advanced.value(QStringLiteral("alerts")).toObject();
    alerts.remove(QStringLiteral("storagePercent"));
    advanced.insert(QStringLiteral("alerts"), alerts);
    json.insert(QStringLiteral("advanced"), advanced);
    const QByteArray bytes = QJsonDocument(json).toJson(QJsonDocument::Compact);
    ASSERT_TRUE(defaults.setValue(StatisticsPreferencesStore::key, bytes));

    StatisticsPreferencesStore store(defaults);
    // One missing nested key makes the whole record fall back to defaults. The readable interval
    // of 5 is not carried over, and the problem text names the missing key.
    EXPECT_EQ(store.load(), StatisticsPreferences{});
    ASSERT_TRUE(store.loadProblem());
    EXPECT_TRUE(store.loadProblem()->contains(QStringLiteral("storagePercent")));
    EXPECT_EQ(defaults.data(StatisticsPreferencesStore::key), bytes) << "loading writes nothing";
    {
        // The controller that loads them says so.
        StatisticsPreferencesStore loading(defaults);
        platform::FakeContinuousClock clock;
        FakeSampler sampler{clock};
        FakeMonitor monitor;
        QuietDeliverer deliverer;
        StatisticsAlertsController alerts{deliverer};
        const StatisticsController controller{{loading, sampler, monitor, clock, alerts}};
        ASSERT_TRUE(controller.settingsProblem());
        EXPECT_TRUE(controller.settingsProblem()->contains(QStringLiteral("storagePercent")));
    }
    // The first save replaces the unreadable bytes, so they are copied to the recovery key
    // beforehand. The second save must leave that copy alone: by then the main key holds good
    // settings, and copying those would destroy the only trace of the old ones.
    EXPECT_TRUE(store.save(StatisticsPreferences{}));
    EXPECT_EQ(defaults.data(StatisticsPreferencesStore::recoveryKey), bytes);
    StatisticsPreferences next;
    next.intervalSeconds = 1;
    EXPECT_TRUE(store.save(next));
    EXPECT_EQ(defaults.data(StatisticsPreferencesStore::recoveryKey), bytes);
    EXPECT_EQ(store.load().intervalSeconds, 1);
}

TEST(StatisticsControllerTest, PreferencesNormaliseIntervalsAndInterfaceNames) {
    StatisticsPreferences odd;
    odd.intervalSeconds = 3;
    odd.historyMinutes = 10;
    odd.networkInterface = QStringLiteral("en 0");
    const auto normal = odd.normalized();
    // Unsupported numbers move to an accepted value, 3 s to 2 and 10 minutes to 5, while a name
    // containing a space is emptied rather than repaired.
    EXPECT_EQ(normal.intervalSeconds, 2);
    EXPECT_EQ(normal.historyMinutes, 5);
    EXPECT_TRUE(normal.networkInterface.isEmpty());
    // Bridges, tunnels and VLANs keep their names.
    for (const char* name : {"bridge100", "br-3f2a", "wg-home", "eth0.100", "virbr0_nic"}) {
        odd.networkInterface = QString::fromLatin1(name);
        EXPECT_EQ(odd.normalized().networkInterface, QString::fromLatin1(name));
    }
    // Linux interface names have at most 15 characters, so 16 is the shortest length that is too
    // long.
    odd.networkInterface = QString(16, QLatin1Char('a'));
    EXPECT_TRUE(odd.normalized().networkInterface.isEmpty());
}

TEST(StatisticsControllerTest, ASustainedLoadRaisesOneAlertAndPostsIt) {
    Fixture f;
    StatisticsPreferences preferences;
    StatisticsOptions options;
    options.alerts.cpu = true;
    options.alerts.notifications = true;
    preferences.advanced = options;
    f.controller.setPreferences(preferences);
    f.controller.setEnabled(true);
    // There is no viewer, so the CPU rule alone keeps the reads coming. The first sample gives no
    // load, and 120 s leaves ample room for the 30 s duration after it.
    f.run(120s);
    ASSERT_EQ(f.controller.alerts().events().size(), 1);
    EXPECT_EQ(f.deliverer.delivered.size(), 1);
    // This brings the run to 720 s in total, still inside the 900 s during which a rule stays
    // quiet after firing.
    f.run(600s);
    EXPECT_EQ(f.deliverer.delivered.size(), 1) << "not again within 900 s";
}

// A notifier whose deliveries stay pending until the test answers them.
class PendingDeliverer final : public StatisticsNotificationDelivering {
public:
    QFuture<std::expected<StatisticsNotificationPermission, StatisticsNotificationError>> requestPermission(bool) override {
        return QtFuture::makeReadyFuture(
            std::expected<StatisticsNotificationPermission, StatisticsNotificationError>(StatisticsNotificationPermission::allowed));
    }
    QFuture<std::expected<void, StatisticsNotificationError>> deliver(const StatisticsAlertEvent&) override {
        auto promise = std::make_shared<QPromise<std::expected<void, StatisticsNotificationError>>>();
        promise->start();
        // The test keeps its own share of the promise, so it can still answer once the object that
        // asked for the delivery has been destroyed.
        pending.push_back(promise);
        return promise->future();
    }
    std::vector<std::shared_ptr<QPromise<std::expected<void, StatisticsNotificationError>>>> pending;
};

TEST(StatisticsControllerTest, ADeliveryThatAnswersAfterTheAlertsAreGoneIsDropped) {
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore store{defaults};
    FakeSampler sampler{clock};
    FakeMonitor monitor;
    PendingDeliverer deliverer;
    // Held by pointer, unlike in Fixture, so that the test can destroy the controller and the
    // alerts while the notifier and its pending delivery live on.
    auto alerts = std::make_unique<StatisticsAlertsController>(deliverer);
    auto controller = std::make_unique<StatisticsController>(StatisticsController::Dependencies{store, sampler, monitor, clock, *alerts});
    StatisticsPreferences preferences;
    StatisticsOptions options;
    options.alerts.cpu = true;
    options.alerts.notifications = true;
    preferences.advanced = options;
    controller->setPreferences(preferences);
    controller->setEnabled(true);
    // Stops at the first delivery asked for. The 120 s limit ends the loop if no alert comes, and
    // the assertion after it then reports that.
    for (auto s = 0s; s < 120s && deliverer.pending.empty(); ++s) {
        clock.advance(1s);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    ASSERT_EQ(deliverer.pending.size(), 1u) << "the sustained load raised no alert to deliver";
    // The controller goes first because it was given a reference to `*alerts`.
    controller.reset();
    alerts.reset();
    // The answer arrives with nobody left to hear it: it must be dropped, not abort the program.
    deliverer.pending.front()->addResult(std::expected<void, StatisticsNotificationError>());
    deliverer.pending.front()->finish();
    // Follow-up work may be queued on the event loop, so it is run here, where a late use of the
    // destroyed objects would show up in this test.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace
} // namespace talvorn
