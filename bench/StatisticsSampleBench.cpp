// What one statistics sample costs on this machine: each read of the statistics readers, the reads of
// a warm sample without hardware or storage together (the sampler's thread's CPU time), the volume
// list, the machine's description (read every ten minutes), the process list, and a whole sample through
// the sampler's own thread, from request to result.
#include "TALVORN/statistics/core/StatisticsSampler.h"
#include "platform/sensors/DriveHealthReader.h"
#include "platform/sensors/DrmGpuReader.h"
#include "platform/sensors/HwmonSensorReader.h"
#include "platform/sysstats/ProcessReadsLinux.h"
#include "platform/sysstats/StatisticsReadsLinux.h"

#include <benchmark/benchmark.h>

namespace {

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
}
BENCHMARK(warmSampleReads);

void systemInformation(benchmark::State& state) {
    StatisticsReadsLinux reads;
    for (auto _ : state)
        benchmark::DoNotOptimize(reads.readSystemInformation());
}
BENCHMARK(systemInformation);

// Every process's stat, status and io; the counter says how many there were.
void processList(benchmark::State& state) {
    const talvorn::platform::ProcessReadsLinux reads;
    qsizetype processes = 0;
    for (auto _ : state) {
        const auto list = reads.read();
        processes = list ? list->processes.size() : 0;
        benchmark::DoNotOptimize(list);
    }
    state.counters["processes"] = double(processes);
}
BENCHMARK(processList);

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
    for (auto _ : state) {
        auto future = sampler.sample(false, {false, false}, {}, cancelled);
        future.waitForFinished();
        benchmark::DoNotOptimize(future.result());
    }
}
BENCHMARK(sampleThroughTheSampler)->UseRealTime();

} // namespace
