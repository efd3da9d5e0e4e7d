/*
 * Covers the process list from two sides: the arithmetic that turns two samples into per-process
 * rates, and the conditions under which the controller samples at all. The rate tests call
 * rowsBetween directly with made-up uptimes and tick counts. The running tests drive a real
 * controller through configure and setVisible with scripted readers and wait for its results, and
 * the last one lets the StatisticsController pass on its enabled state and interval.
 */
#include "TALVORN/extras/processes/ProcessController.h"

#include "tests/statistics/views/StatisticsViewsHarness.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QTest>
#include <atomic>

namespace talvorn {
namespace {

using talvorn::testing::waitUntil;

// The pid and launch together identify a process. The one byte count fills both the read and the
// write counter.
platform::ProcessRecord record(qint32 pid, quint64 launch, quint64 ticks, std::optional<quint64> read = std::nullopt) {
    platform::ProcessRecord result;
    result.pid = pid;
    result.launch = launch;
    result.name = QStringLiteral("p%1").arg(pid);
    result.cpuTicks = ticks;
    result.footprint = 1000;
    result.readBytes = read;
    result.writeBytes = read;
    return result;
}

ProcessSample sample(double uptime, QList<platform::ProcessRecord> processes) {
    ProcessSample result;
    result.uptime = uptime;
    result.list.processes = std::move(processes);
    return result;
}

TEST(ProcessControllerTest, RowsMeasureEachProcessAgainstItsOwnPreviousRead) {
    const auto first = sample(10, {record(1, 5, 100, 0), record(2, 9, 50)});
    // The third argument is the number of ticks per second, the fourth the longest gap in seconds
    // that still gives a rate.
    EXPECT_FALSE(ProcessController::rowsBetween(std::nullopt, first, 100, 10)[0].cpu);
    // Two seconds later: process 1 used half a processor; process 2's pid now belongs to a new process.
    const auto second = sample(12, {record(1, 5, 200, 4096), record(2, 30, 60), record(3, 31, 0)});
    const QList<ProcessMetric> rows = ProcessController::rowsBetween(first, second, 100, 10);
    ASSERT_EQ(rows.size(), 3);
    // 100 ticks at 100 per second is one second of processor time, spread over two seconds: 0.5.
    // The bytes give 4096 / 2 = 2048.
    EXPECT_DOUBLE_EQ(*rows[0].cpu, 0.5);
    EXPECT_DOUBLE_EQ(*rows[0].read, 2048);
    // Matching by pid alone would have given (60 - 50) / 100 / 2 = 0.05 here, a share mixed from
    // two different processes.
    EXPECT_FALSE(rows[1].cpu);
    EXPECT_FALSE(rows[2].cpu);
    // Too far apart, or a clock that went back: no shares.
    EXPECT_FALSE(ProcessController::rowsBetween(first, sample(30, {record(1, 5, 300)}), 100, 10)[0].cpu);
    EXPECT_FALSE(ProcessController::rowsBetween(second, sample(11, {record(1, 5, 300)}), 100, 10)[0].cpu);

    // The window the controller measures in: 30 s still count whatever the interval, a longer gap costs
    // one sample's rates and the next sample measures from it again.
    const double window = ProcessController::rateWindowSeconds;
    const auto at = [](double uptime, quint64 ticks) { return sample(uptime, {record(1, 5, ticks, ticks)}); };
    // The limit itself still counts: 300 ticks are 3 seconds over 30, so 0.1. Half a second more
    // and there is neither a CPU share nor a disk rate.
    EXPECT_DOUBLE_EQ(*ProcessController::rowsBetween(at(100, 0), at(130, 300), 100, window)[0].cpu, 0.1);
    EXPECT_FALSE(ProcessController::rowsBetween(at(100, 0), at(130.5, 300), 100, window)[0].cpu);
    EXPECT_FALSE(ProcessController::rowsBetween(at(100, 0), at(130.5, 300), 100, window)[0].read);
    EXPECT_DOUBLE_EQ(*ProcessController::rowsBetween(at(130.5, 300), at(135.5, 800), 100, window)[0].cpu, 1.0);
    // Two samples at the same uptime leave no time to divide by, so the share is missing.
    EXPECT_FALSE(ProcessController::rowsBetween(at(100, 0), at(100, 300), 100, window)[0].cpu);

    // The percentage follows the default locale, so the test sets one before comparing text. A
    // missing share is shown as a dash, not as 0.0%.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(rows[0].cpuText(), QStringLiteral("50.0%"));
    EXPECT_EQ(rows[1].cpuText(), QStringLiteral("\u2014"));
    QLocale::setDefault(QLocale::c());
}

TEST(ProcessControllerTest, SamplesOnlyWhileOnAwakeAndLookedAt) {
    // The sampler's callbacks capture these by reference, so they're declared before the
    // controller and outlive it. Being atomic, they can be changed by the test while a read takes
    // place on another thread.
    std::atomic_int reads = 0;
    std::atomic<double> uptime = 100;
    std::atomic_bool fails = false;
    ProcessController controller(std::make_unique<ProcessSampler>(
        [&]() -> std::optional<platform::ProcessList> {
            ++reads;
            if (fails)
                return std::nullopt;
            platform::ProcessList list;
            list.processes = {record(1, 5, quint64(uptime.load() * 10))};
            list.omitted = 1;
            return list;
        },
        [&] { return uptime.load(); }));
    // The arguments are enabled, asleep and the interval in seconds. Enabled and awake isn't
    // enough: until the list is visible, nothing is read.
    controller.configure(true, false, 1);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_EQ(reads.load(), 0);
    controller.setVisible(true);
    EXPECT_TRUE(controller.isRunning());
    ASSERT_TRUE(waitUntil([&] { return controller.rows().size() == 1; }));
    // The reader reported one omitted process, which is what makes the list partial.
    EXPECT_TRUE(controller.isPartial());
    EXPECT_TRUE(controller.date());
    // Until the uptime moves, repeated reads have no elapsed time between them and give no share.
    // The long timeout leaves room for several one-second intervals.
    uptime = 101;
    ASSERT_TRUE(waitUntil([&] { return controller.rows().value(0).cpu.has_value(); }, 4000));

    fails = true;
    ASSERT_TRUE(waitUntil([&] { return controller.error().has_value(); }, 4000));

    // Asleep: sampling stops and what was shown stays, the failed read's message included.
    controller.configure(true, true, 1);
    EXPECT_FALSE(controller.isRunning());
    EXPECT_TRUE(controller.rows().isEmpty());
    EXPECT_EQ(controller.error(), QStringLiteral("Couldn't read processes. Try Refresh."));
    const int stopped = reads.load();
    // Longer than the one-second interval, so a timer still running would have raised the count.
    QTest::qWait(1500);
    EXPECT_EQ(reads.load(), stopped);
    // Waking resumes sampling without another setVisible call, as the controller remembers that
    // it's visible. From here visibility and then the module are switched off in turn, and either
    // one is enough to keep it stopped.
    controller.configure(true, false, 5);
    EXPECT_TRUE(controller.isRunning());
    EXPECT_EQ(controller.intervalSeconds(), 5);
    controller.setVisible(false);
    EXPECT_FALSE(controller.isRunning());
    controller.configure(false, false, 5);
    controller.setVisible(true);
    EXPECT_FALSE(controller.isRunning());
}

TEST(ProcessControllerTest, TheStatisticsControllerTellsItsProcessListTheModuleState) {
    ProcessController processes(std::make_unique<ProcessSampler>([] { return std::optional(platform::ProcessList()); }));
    platform::FakeContinuousClock clock;
    platform::FakeDefaults defaults;
    StatisticsPreferencesStore store{defaults};
    statisticsviews::ScriptedSampler sampler;
    statisticsviews::NoLifecycle monitor;
    statisticsviews::NoNotifications notifications;
    StatisticsAlertsController alerts{notifications};
    // Holds a pointer to the process list, which is declared first and therefore destroyed last.
    StatisticsController controller{{store, sampler, monitor, clock, alerts, nullptr, false, &processes}};
    EXPECT_EQ(controller.processes(), &processes);
    // Visible but not yet enabled, so the list waits for the module to be switched on.
    processes.setVisible(true);
    EXPECT_FALSE(processes.isRunning());
    controller.setEnabled(true);
    EXPECT_TRUE(processes.isRunning());
    EXPECT_EQ(processes.intervalSeconds(), controller.effectiveIntervalSeconds());
    StatisticsPreferences preferences = controller.preferences();
    preferences.intervalSeconds = 5;
    // A changed interval reaches the running list at once, without switching the module off and
    // on.
    controller.setPreferences(preferences);
    EXPECT_EQ(processes.intervalSeconds(), 5);
    controller.setEnabled(false);
    EXPECT_FALSE(processes.isRunning());
}

} // namespace
} // namespace talvorn
