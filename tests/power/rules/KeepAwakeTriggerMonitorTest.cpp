/*
 * Runs the monitor on a fake clock, a fake sampler and callbacks that read the fixture's lists,
 * and checks the events it sends and the context it offers. Sampling starts with start(), repeats
 * every ten seconds while a sampled kind is set, and pauses while suspended. Events are delivered
 * through the event loop for samples, so the tests pump it after each start or clock step. The
 * context is put together on request, which is why a sample can go stale between two calls.
 */
#include "TALVORN/power/rules/KeepAwakeTriggerMonitor.h"

#include "TALVORN/power/awakerules/AwakeSystemSampling.h"
#include "platform/testing/FakeContinuousClock.h"
#include "shared/BatterySnapshot.h"
#include "tests/power/keepawake/PowerTestFixture.h"

#include <gtest/gtest.h>

#include <QFuture>

namespace talvorn {
namespace {

using namespace std::chrono_literals;

// Answers at once with the CPU load a test set, stamped with the clock's uptime.
class FakeSampler final : public AwakeSystemSampling {
public:
    explicit FakeSampler(platform::FakeContinuousClock& clock) : m_clock(clock) {}
    QFuture<AwakeSystemSnapshot> sample(std::set<AwakePredicateKind> kinds, Cancelled) override {
        asked.append(kinds);
        AwakeSystemSnapshot snapshot;
        // The stamp comes from the same clock that the monitor is given, so advancing that clock
        // makes the sample older.
        snapshot.uptime = std::chrono::duration<double>(m_clock.continuousNow()).count();
        snapshot.cpuPercentage = cpu;
        return QtFuture::makeReadyFuture(snapshot);
    }
    QList<std::set<AwakePredicateKind>> asked;
    double cpu = 12;

private:
    platform::FakeContinuousClock& m_clock;
};

// The monitor is declared last and therefore destroyed first. It refers to the sampler and the
// clock, and its callbacks read the lists, so these must outlive it.
class KeepAwakeTriggerMonitorTest : public ::testing::Test {
protected:
    platform::FakeContinuousClock clock;
    FakeSampler sampler{clock};
    QList<platform::RunningApplication> running;
    KeepAwakeTriggerMonitor::Displays displays;
    QList<KeepAwakeTriggerMonitorEvent> events;
    std::unique_ptr<KeepAwakeTriggerMonitor> monitor;

    void SetUp() override {
        monitor = std::make_unique<KeepAwakeTriggerMonitor>(KeepAwakeTriggerMonitor::Dependencies{
            sampler, clock, [this] { return running; }, [this] { return std::optional(running.value(0)); },
            [this] { return displays; },
            [](double) {
                BatterySnapshot battery;
                battery.percentage = 64;
                battery.isCharging = true;
                return battery;
            },
            [](const QString& identifier) -> std::optional<QUrl> {
                // Without a location for its desktop entry, a program counts as a background
                // program and is left out of the context.
                if (identifier == QStringLiteral("background-daemon"))
                    return std::nullopt;
                return QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + identifier + ".desktop");
            },
            42});
        monitor->setOnEvent([this](KeepAwakeTriggerMonitorEvent event) { events.append(event); });
    }
};

TEST_F(KeepAwakeTriggerMonitorTest, samplesEveryTenSecondsOnlyForSampledKinds) {
    monitor->start(false, false);
    testing::pumpEvents();
    EXPECT_TRUE(sampler.asked.isEmpty()) << "no sampled kind, no sampling";
    monitor->timeZoneChanged();
    EXPECT_EQ(events, QList{KeepAwakeTriggerMonitorEvent::timeZoneChanged});

    events.clear();
    // The battery level comes from the battery callback and not from the sampler, so of these two
    // kinds just cpuAbove is asked for.
    monitor->setKinds({AwakePredicateKind::cpuAbove, AwakePredicateKind::batteryAtLeast});
    monitor->start(false, false);
    testing::pumpEvents();
    ASSERT_EQ(events, QList{KeepAwakeTriggerMonitorEvent::changed}) << "the first sample at once";
    EXPECT_EQ(sampler.asked.first(), (std::set{AwakePredicateKind::cpuAbove}));
    EXPECT_EQ(monitor->context().system.cpuPercentage, 12);
    EXPECT_EQ(monitor->context().batteryPercentage, 64);
    clock.advance(10s);
    testing::pumpEvents();
    EXPECT_EQ(events.size(), 2) << "every sample is an event, changed or not";

    monitor->setSuspended(true);
    EXPECT_FALSE(monitor->context().system.uptime.has_value()) << "sleeping empties the sample";
    // Twenty seconds would be time for two more samples, yet the count stays at 2. Resuming then
    // takes one at once, which gives the third event.
    clock.advance(20s);
    testing::pumpEvents();
    EXPECT_EQ(events.size(), 2);
    monitor->setSuspended(false);
    testing::pumpEvents();
    EXPECT_EQ(events.size(), 3);

    // The last delivered sample is about five seconds old at the end of this sequence, far below
    // the limit of 30. An empty uptime therefore shows that stopping drops the sample, not its
    // age.
    monitor->stop();
    clock.advance(5s);
    monitor->start(false, false);
    monitor->setKinds({});
    monitor->stop();
    monitor->start(false, false);
    EXPECT_FALSE(monitor->context().system.uptime.has_value());
}

TEST_F(KeepAwakeTriggerMonitorTest, oldSamplesAreNeverMatched) {
    monitor->setKinds({AwakePredicateKind::idleAtLeast});
    monitor->start(false, false);
    testing::pumpEvents();
    monitor->setKinds({});
    monitor->start(false, false); // a restart keeps the last sample but samples no more
    EXPECT_TRUE(monitor->context().system.uptime.has_value());
    // Nothing is sampled after the restart, so no newer stamp replaces the old one and its age is
    // the full 31 seconds.
    clock.advance(31s);
    EXPECT_FALSE(monitor->context().system.uptime.has_value()) << "older than 30 seconds";
}

TEST_F(KeepAwakeTriggerMonitorTest, readsApplicationsAndDisplaysOnlyWhenAsked) {
    const QDateTime launched(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);
    // Each entry after the first fails for one reason: 42 is the process id given to the monitor,
    // the daemon has no desktop entry, 102 has no launch date and 103 has quit.
    running = {{100, "org.example.Editor", "Editor", "/usr/bin/editor", launched, false},
               {42, "app.talvorn.mac", "TALVORN", "/usr/bin/TALVORN", launched, false},
               {101, "background-daemon", "daemon", "/usr/bin/daemon", launched, false},
               {102, "org.example.Viewer", "Viewer", "/usr/bin/viewer", std::nullopt, false},
               {103, "org.example.Gone", "Gone", "/usr/bin/gone", launched, true}};
    displays = {true, false};
    monitor->start(false, false);
    // The fixture does hold applications and a display here. Mirroring stays unset instead of
    // false, so a display state that was not read differs from one read as not mirroring.
    KeepAwakeTriggerContext context = monitor->context();
    EXPECT_TRUE(context.applications.isEmpty());
    EXPECT_FALSE(context.hasExternalDisplay);
    EXPECT_FALSE(context.isMirroring.has_value());
    monitor->applicationsChanged();
    EXPECT_TRUE(events.isEmpty()) << "applications are not watched";

    // Starting again without a stop in between is allowed and takes over the new flags.
    monitor->start(true, true);
    context = monitor->context();
    ASSERT_EQ(context.applications.size(), 1) << "not this process, background programs, no launch date or quit";
    EXPECT_EQ(context.applications.first().target.bundleIdentifier, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(context.frontmostBundleID, QStringLiteral("org.example.Editor"));
    EXPECT_TRUE(context.hasExternalDisplay);
    EXPECT_EQ(context.isMirroring, false);
    monitor->applicationsChanged();
    monitor->displaysChanged();
    EXPECT_EQ(events.size(), 2);
}

} // namespace
} // namespace talvorn
