// The audio devices' two waits, on the sound server the benchmark is given (PULSE_SERVER, as
// scripts/bench-audio sets it): one read of 128 devices (64 outputs, 64 inputs, the most a read takes)
// beside `pactl list sinks` and `pactl list sources` reading the same server, and the microphone's
// toggle from the press until the server's mute reads back changed and the page could show it.
#include "BenchEventLoop.h"
#include "BenchFailure.h"

#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/AudioDeviceEngine.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/devices/audio/MicrophoneMuteEngine.h"
#include "platform/audio/AudioSystemPulse.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

using talvorn::bench::endRun;
using namespace std::chrono_literals;
constexpr int deviceCount = talvorn::AudioDeviceSnapshot::maxDevices;

QString pactl(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("pactl"), arguments);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        endRun("pactl failed (pulseaudio-utils)");
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

int countDevices(const char* kind, bool skipMonitors) {
    int count = 0;
    for (const QString& line : pactl({QStringLiteral("list"), QStringLiteral("short"), QString::fromLatin1(kind)}).split(u'\n'))
        if (!line.isEmpty() && !(skipMonitors && line.contains(QLatin1String(".monitor"))))
            ++count;
    return count;
}

// Null outputs and inputs loaded on the server for as long as the benchmark runs, topping its own
// devices up to 64 of each.
class Devices {
public:
    Devices() {
        for (int n = countDevices("sinks", false); n < deviceCount / 2; ++n)
            m_modules << pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                                QStringLiteral("sink_name=bench_out%1").arg(n)});
        for (int n = countDevices("sources", true); n < deviceCount / 2; ++n)
            m_modules << pactl({QStringLiteral("load-module"), QStringLiteral("module-null-source"),
                                QStringLiteral("source_name=bench_in%1").arg(n)});
    }
    ~Devices() {
        for (const QString& module : std::as_const(m_modules))
            pactl({QStringLiteral("unload-module"), module});
    }

private:
    QStringList m_modules;
};

void requireServer() {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        endRun("no PULSE_SERVER: run it with scripts/bench-audio or name a server");
}

void BM_AudioDeviceRead128(benchmark::State& state) {
    requireServer();
    const char* failure = nullptr;
    {
        Devices devices;
        talvorn::platform::AudioSystemPulse audio;
        talvorn::AudioServerHardware hardware(audio, 5s);
        for (auto _ : state) {
            const auto snapshot = hardware.snapshot();
            if (!snapshot || snapshot->devices.size() != deviceCount) {
                failure = "the read did not give 128 devices";
                break;
            }
            benchmark::DoNotOptimize(snapshot);
        }
    }
    if (failure)
        endRun(failure);
}
BENCHMARK(BM_AudioDeviceRead128)->Unit(benchmark::kMillisecond);

void BM_PactlListSinksAndSources(benchmark::State& state) {
    requireServer();
    Devices devices;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pactl({QStringLiteral("list"), QStringLiteral("sinks")}));
        benchmark::DoNotOptimize(pactl({QStringLiteral("list"), QStringLiteral("sources")}));
    }
}
BENCHMARK(BM_PactlListSinksAndSources)->Unit(benchmark::kMillisecond);

// The toggle shortcut's press as the controller takes it, until its state says the new mute, which the
// engine confirmed by reading it back from the server.
void BM_MicrophoneToggleConfirmed(benchmark::State& state) {
    requireServer();
    talvorn::platform::AudioSystemPulse audio;
    talvorn::AudioDeviceController devices(
        std::make_shared<talvorn::AudioDeviceEngine>(std::make_shared<talvorn::AudioServerHardware>(audio, 3s)),
        std::make_shared<talvorn::MicrophoneMuteEngine>(std::make_shared<talvorn::MicrophoneMuteHardware>(audio, 3s)));
    devices.setEnabled(true);
    talvorn::MicrophoneMuteController& microphone = *devices.microphone();
    if (!talvorn::bench::processUntil([&] { return microphone.canToggleMute(); }))
        endRun("the default input's mute could not be read");
    const char* failure = nullptr;
    for (auto _ : state) {
        const bool before = microphone.state()->muted.value_or(false);
        microphone.handleShortcut(QStringLiteral("toggle"));
        if (!talvorn::bench::processUntil([&] {
                return microphone.canToggleMute() && microphone.state()->muted == !before;
            })) {
            failure = "the mute was not confirmed within 5 s";
            break;
        }
    }
    // Left as it was found.
    if (microphone.state() && microphone.state()->muted.value_or(false)) {
        microphone.toggleMute();
        talvorn::bench::processUntil([&] { return microphone.canToggleMute(); });
    }
    if (failure)
        endRun(failure);
}
BENCHMARK(BM_MicrophoneToggleConfirmed)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // QProcess and the controllers' queued answers want an application object; no display is opened.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
