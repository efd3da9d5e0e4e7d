// What one statistics sample costs on this machine: each read of the statistics readers, the reads of
// a warm sample without hardware or storage together (the sampler's thread's CPU time), the volume
// list, the machine's description (read every ten minutes), the process list (as the machine stands,
// and topped up to about 700 processes), and a whole sample through the sampler's own thread, from
// request to result. The counters give heap allocations, bytes allocated and files or sockets opened
// per sample.
#include "BenchFailure.h"
#include "CallCounting.h"
#include "TALVORN/statistics/core/StatisticsSampler.h"
#include "platform/sensors/DriveHealthReader.h"
#include "platform/sensors/DrmGpuReader.h"
#include "platform/sensors/HwmonSensorReader.h"
#include "platform/sysstats/ProcessReadsLinux.h"
#include "platform/sysstats/StatisticsReadsLinux.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

using talvorn::bench::CallCounts;
using talvorn::bench::callCounts;

// Allocations and opens per iteration, over the loop that just ran.
void reportCounts(benchmark::State& state, const CallCounts& before) {
    const CallCounts spent = callCounts() - before;
    state.counters["allocs"] = benchmark::Counter(double(spent.allocations), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] = benchmark::Counter(double(spent.allocatedBytes), benchmark::Counter::kAvgIterations);
    state.counters["opens"] = benchmark::Counter(double(spent.opens), benchmark::Counter::kAvgIterations);
}

using talvorn::platform::StatisticsReadsLinux;

void ticks(benchmark::State& state) {
    StatisticsReadsLinux reads;
    for (auto _ : state)
        benchmark::DoNotOptimize(reads.readProcessorTicks());
}
BENCHMARK(ticks);

void memory(benchmark::State& state) {
    StatisticsReadsLinux reads;
    for (auto _ : state)
        benchmark::DoNotOptimize(reads.readMemoryMetrics());
}
BENCHMARK(memory);

void interfaces(benchmark::State& state) {
    StatisticsReadsLinux reads;
    for (auto _ : state)
        benchmark::DoNotOptimize(reads.readNetworkCounters());
}
BENCHMARK(interfaces);

void volumes(benchmark::State& state) {
    StatisticsReadsLinux reads;
    for (auto _ : state)
        benchmark::DoNotOptimize(reads.readVolumes());
}
BENCHMARK(volumes);

// Everything a sample reads without hardware or storage, on this thread so its CPU time is counted.
void warmSampleReads(benchmark::State& state) {
    StatisticsReadsLinux reads;
    // Warm: the first read looks up zram devices, thermal zones and disks, as the first sample does.
    reads.readMemoryMetrics();
    reads.readThermalLevel();
    reads.readDiskCounters();
    const CallCounts before = callCounts();
    for (auto _ : state) {
        benchmark::DoNotOptimize(reads.readProcessorTicks());
        benchmark::DoNotOptimize(reads.readMemoryMetrics());
        benchmark::DoNotOptimize(reads.readNetworkCounters());
        benchmark::DoNotOptimize(reads.readPrimaryInterface());
        benchmark::DoNotOptimize(reads.readMemoryPressure());
        benchmark::DoNotOptimize(reads.readThermalLevel());
        benchmark::DoNotOptimize(reads.readLoadAverages());
        benchmark::DoNotOptimize(reads.readOwnUsage());
        benchmark::DoNotOptimize(reads.readLowPowerMode());
        benchmark::DoNotOptimize(reads.readDiskCounters());
    }
    reportCounts(state, before);
}
BENCHMARK(warmSampleReads);

void systemInformation(benchmark::State& state) {
    StatisticsReadsLinux reads;
    for (auto _ : state)
        benchmark::DoNotOptimize(reads.readSystemInformation());
}
BENCHMARK(systemInformation);

// Every process's stat, status and io; the counter says how many there were.
void readProcesses(benchmark::State& state) {
    talvorn::platform::ProcessReadsLinux reads;
    qsizetype processes = 0;
    const CallCounts before = callCounts();
    for (auto _ : state) {
        const auto list = reads.read();
        processes = list ? list->processes.size() : 0;
        benchmark::DoNotOptimize(list);
    }
    reportCounts(state, before);
    state.counters["processes"] = double(processes);
}

void processList(benchmark::State& state) {
    readProcesses(state);
}
BENCHMARK(processList);

// The same with the table topped up to about 700 processes by `sleep` children of the bench, killed
// after: a desktop with a browser and an editor open lists that many.
void processListOf700(benchmark::State& state) {
    talvorn::platform::ProcessReadsLinux reads;
    const auto listed = reads.read();
    const qsizetype present = listed ? listed->processes.size() : 0;
    std::vector<pid_t> children;
    char sleep[] = "sleep";
    char seconds[] = "600";
    char* arguments[] = {sleep, seconds, nullptr};
    for (qsizetype i = present; i < 700; ++i) {
        pid_t child = 0;
        if (::posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ) != 0)
            talvorn::bench::endRun("could not start the sleep processes that fill the process table");
        children.push_back(child);
    }
    readProcesses(state);
    for (const pid_t child : children)
        ::kill(child, SIGKILL);
    for (const pid_t child : children)
        ::waitpid(child, nullptr, 0);
}
BENCHMARK(processListOf700)->Unit(benchmark::kMillisecond);

void sampleThroughTheSampler(benchmark::State& state) {
    using namespace talvorn;
    const QString none = QStringLiteral("/nonexistent");
    StatisticsSampler sampler(
        [] { return BatterySnapshot(); }, std::make_unique<StatisticsReadsLinux>(),
        platform::HardwareSampler({platform::HwmonSensorReader(none), platform::DrmGpuReader(none),
                                   platform::DriveHealthReader(none, {})},
                                  [] { return 0.0; }));
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    sampler.sample(true, {false, true}, {}, cancelled).waitForFinished();
    sampler.sample(false, {false, false}, {}, cancelled).waitForFinished();
    const CallCounts before = callCounts();
    for (auto _ : state) {
        auto future = sampler.sample(false, {false, false}, {}, cancelled);
        future.waitForFinished();
        benchmark::DoNotOptimize(future.result());
    }
    reportCounts(state, before);
}
BENCHMARK(sampleThroughTheSampler)->UseRealTime();

} // namespace
