// The processes list, the ports scan and TALVORN's own footprint on this machine's real /proc and
// socket table, beside the tools a user would otherwise run: ps, top, ss and lsof (when installed).
// Each reports processor time per operation ("cpu_ms") as well as wall time; compare them in one run.
#include "TALVORN/extras/footprint/OwnFootprintMonitor.h"
#include "platform/sockets/ListeningSocketsLinux.h"
#include "platform/sysstats/ProcessReadsLinux.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

double threadCpuMs() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double childrenCpuMs() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// `count` paused children that die with this process, so the table holds about that many more.
struct PausedChildren {
    std::vector<pid_t> pids;
    explicit PausedChildren(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);
                for (;;)
                    ::pause();
            }
            pids.push_back(pid);
        }
    }
    ~PausedChildren() {
        for (const pid_t pid : pids)
            ::kill(pid, SIGKILL);
        for (const pid_t pid : pids)
            ::waitpid(pid, nullptr, 0);
    }
};

void runTool(benchmark::State& state, const QString& program, const QStringList& arguments) {
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        state.SkipWithError("not installed");
        return;
    }
    double cpu = 0;
    for (auto _ : state) {
        const double before = childrenCpuMs();
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(10000);
        benchmark::DoNotOptimize(process.readAllStandardOutput());
        cpu += childrenCpuMs() - before;
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

void ProcessSample(benchmark::State& state) {
    PausedChildren children(int(state.range(0)));
    talvorn::platform::ProcessReadsLinux reads;
    std::size_t processes = 0;
    double cpu = 0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        const auto list = reads.read();
        cpu += threadCpuMs() - before;
        processes = list ? std::size_t(list->processes.size()) : 0;
    }
    state.counters["processes"] = double(processes);
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

void PsSample(benchmark::State& state) {
    PausedChildren children(int(state.range(0)));
    runTool(state, QStringLiteral("ps"), {QStringLiteral("-eo"), QStringLiteral("pid,comm,pcpu,rss")});
}

void TopSample(benchmark::State& state) {
    PausedChildren children(int(state.range(0)));
    runTool(state, QStringLiteral("top"), {QStringLiteral("-b"), QStringLiteral("-n"), QStringLiteral("1")});
}

void PortsScan(benchmark::State& state) {
    talvorn::platform::ListeningSocketsLinux sockets;
    double cpu = 0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        benchmark::DoNotOptimize(sockets.scan());
        cpu += threadCpuMs() - before;
    }
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}

void SsListeners(benchmark::State& state) {
    runTool(state, QStringLiteral("ss"), {QStringLiteral("-ltnp")});
}

void LsofListeners(benchmark::State& state) {
    runTool(state, QStringLiteral("lsof"),
            {QStringLiteral("-nP"), QStringLiteral("-iTCP"), QStringLiteral("-sTCP:LISTEN"), QStringLiteral("-F"),
             QStringLiteral("pcn")});
}

void FootprintReading(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(talvorn::OwnFootprintMonitor::readThisProcess());
}

} // namespace

BENCHMARK(ProcessSample)->Arg(0)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PsSample)->Arg(0)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TopSample)->Arg(0)->Arg(1500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PortsScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(SsListeners)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LsofListeners)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(FootprintReading)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
