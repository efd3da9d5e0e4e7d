// What one statistics sample costs on this machine: each read of the statistics readers, the reads of
// a warm sample without hardware or storage together (the sampler's thread's CPU time), the volume
// list, the machine's description (read every ten minutes), the process list (as the machine stands,
// and topped up to about 700 processes, also through the process sampler's thread beside `ps -e` and
// `top -bn1` over the same table), and a whole sample through the sampler's own thread, from request
// to result. The counters give heap allocations, bytes allocated and files or sockets opened
// per sample.
#include "BenchFailure.h"
#include "CallCounting.h"
#include "TALVORN/extras/processes/ProcessSampler.h"
#include "TALVORN/statistics/core/StatisticsSampler.h"
#include "platform/sensors/DriveHealthReader.h"
#include "platform/sensors/DrmGpuReader.h"
#include "platform/sensors/HwmonSensorReader.h"
#include "platform/sysstats/ProcessReadsLinux.h"
#include "platform/sysstats/StatisticsReadsLinux.h"

#include <benchmark/benchmark.h>
#include <csignal>
#include <fcntl.h>
#include <string>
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

// `sleep` children of the bench that top the process table up to about 700 processes, as a desktop
// with a browser and an editor open lists, killed when it goes.
class SevenHundredProcesses {
public:
    SevenHundredProcesses() {
        talvorn::platform::ProcessReadsLinux reads;
        const auto listed = reads.read();
        char sleep[] = "sleep";
        char seconds[] = "600";
        char* arguments[] = {sleep, seconds, nullptr};
        for (qsizetype i = listed ? listed->processes.size() : 0; i < 700; ++i) {
            pid_t child = 0;
            if (::posix_spawnp(&child, "sleep", nullptr, nullptr, arguments, environ) != 0)
                talvorn::bench::endRun("could not start the sleep processes that fill the process table");
            m_children.push_back(child);
        }
    }
    ~SevenHundredProcesses() {
        for (const pid_t child : m_children)
            ::kill(child, SIGKILL);
        for (const pid_t child : m_children)
            ::waitpid(child, nullptr, 0);
    }
    SevenHundredProcesses(const SevenHundredProcesses&) = delete;
    SevenHundredProcesses& operator=(const SevenHundredProcesses&) = delete;

private:
    std::vector<pid_t> m_children;
};

void processListOf700(benchmark::State& state) {
    const SevenHundredProcesses table;
    readProcesses(state);
}
BENCHMARK(processListOf700)->Unit(benchmark::kMillisecond);

// One sample of the busiest-apps list as it is taken while a panel is open: through the process
// sampler's own thread, from request to result, at the statistics interval.
void processSamplerOf700(benchmark::State& state) {
    const SevenHundredProcesses table;
    talvorn::ProcessSampler sampler;
    sampler.sample().waitForFinished();
    qsizetype processes = 0;
    for (auto _ : state) {
        auto future = sampler.sample();
        future.waitForFinished();
        const auto sample = future.result();
        processes = sample ? sample->list.processes.size() : 0;
        benchmark::DoNotOptimize(sample);
    }
    state.counters["processes"] = double(processes);
}
BENCHMARK(processSamplerOf700)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peers over the same table, timed the same way (request to result): `ps -e` and `top -bn1`, their
// output thrown away.
void runTool(benchmark::State& state, std::vector<std::string> command) {
    const SevenHundredProcesses table;
    std::vector<char*> arguments;
    for (std::string& argument : command)
        arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        if (::posix_spawnp(&child, arguments[0], &actions, nullptr, arguments.data(), environ) != 0) {
            state.SkipWithError((command[0] + " is not installed").c_str());
            break;
        }
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::posix_spawn_file_actions_destroy(&actions);
}
void psOf700(benchmark::State& state) { runTool(state, {"ps", "-e"}); }
BENCHMARK(psOf700)->Unit(benchmark::kMillisecond)->UseRealTime();
void topOf700(benchmark::State& state) { runTool(state, {"top", "-bn1"}); }
BENCHMARK(topOf700)->Unit(benchmark::kMillisecond)->UseRealTime();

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
