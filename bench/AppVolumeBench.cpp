// Per-app volume's refresh with 100 playing streams: one pass of the engine (list the streams, find
// their applications, check every tap, keep each level in place) on an in-memory server, and on the
// sound server the benchmark is given (PULSE_SERVER, as scripts/run-tests sets it) with 40 `pacat`
// streams (PulseAudio takes at most 64 clients, one stream each here, and its own modules count), beside `pactl list sink-inputs`
// reading the same server.
#include "BenchFailure.h"

#include "TALVORN/devices/audio/AppVolumeEngine.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeDefaults.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using talvorn::bench::endRun;
constexpr int streamCount = 100;
constexpr int serverStreamCount = 40;

// Every other stream's application has a level, so half the passes' work is keeping taps in place.
talvorn::AppVolumeRequest requestFor(const QList<talvorn::AudioAppActivity>& apps) {
    talvorn::AppVolumeRequest request;
    request.enabled = true;
    for (qsizetype n = 0; n < apps.size(); n += 2)
        request.levels.insert(apps[n].bundleID, 0.5f);
    return request;
}

void BM_AppVolumePassFake(benchmark::State& state) {
    talvorn::platform::FakeAudioSystem audio;
    QList<talvorn::platform::AudioSystem::PlaybackStream> streams;
    for (int n = 0; n < streamCount; ++n) {
        talvorn::platform::AudioSystem::PlaybackStream stream;
        stream.index = quint32(n);
        stream.pid = 1000 + n;
        stream.applicationName = QStringLiteral("Player %1").arg(n);
        stream.applicationId = QStringLiteral("org.example.player%1").arg(n);
        stream.volume = {talvorn::platform::AudioSystem::normalVolume, talvorn::platform::AudioSystem::normalVolume};
        streams.push_back(stream);
    }
    audio.setPlaybackStreams(streams);
    talvorn::platform::FakeDefaults defaults;
    talvorn::AppVolumeEngine engine(audio, &defaults, {}, 1);
    const talvorn::AppVolumeRequest request = requestFor(engine.run({}).apps);
    for (auto _ : state) {
        const talvorn::AppVolumeOutcome outcome = engine.run(request);
        if (outcome.apps.size() != streamCount)
            endRun("the in-memory server did not list every stream");
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(BM_AppVolumePassFake)->Unit(benchmark::kMillisecond);

// Players on the given server for as long as the benchmark runs.
class Players {
public:
    Players() {
        for (int n = 0; n < serverStreamCount; ++n) {
            auto player = std::make_unique<QProcess>();
            player->start(QStringLiteral("pacat"), {QStringLiteral("--playback"), QStringLiteral("--client-name=bench%1").arg(n),
                                                    QStringLiteral("--rate=8000"), QStringLiteral("/dev/zero")});
            if (!player->waitForStarted(5000))
                endRun("pacat did not start (pulseaudio-utils)");
            m_players.push_back(std::move(player));
        }
    }
    ~Players() {
        for (auto& player : m_players) {
            player->kill();
            player->waitForFinished(5000);
        }
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_players;
};

void BM_AppVolumePassServer(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        endRun("no PULSE_SERVER: run it with scripts/run-tests' private sound server or name one");
    const char* failure = nullptr;
    {
        Players players;
        talvorn::platform::AudioSystemPulse audio;
        talvorn::platform::FakeDefaults defaults;
        talvorn::AppVolumeEngine engine(audio, &defaults, {}, 1);
        QList<talvorn::AudioAppActivity> apps;
        // The players connect one after another: wait for the last, 10 s at most.
        for (int attempt = 0; attempt < 100 && apps.size() < serverStreamCount; ++attempt) {
            apps = engine.run({}).apps;
            if (apps.size() < serverStreamCount)
                QThread::msleep(100);
        }
        if (apps.size() < serverStreamCount)
            failure = "the server did not list every player";
        const talvorn::AppVolumeRequest request = requestFor(apps);
        for (auto _ : state) {
            if (failure)
                continue;
            const talvorn::AppVolumeOutcome outcome = engine.run(request);
            if (!outcome.listed)
                failure = "the server did not answer";
            benchmark::DoNotOptimize(outcome);
        }
        engine.run({});
    }
    // The players are gone before a failed run ends the program.
    if (failure)
        endRun(failure);
}
BENCHMARK(BM_AppVolumePassServer)->Unit(benchmark::kMillisecond);

void BM_PactlListSinkInputs(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        endRun("no PULSE_SERVER: run it with scripts/run-tests' private sound server or name one");
    Players players;
    for (auto _ : state) {
        QProcess pactl;
        pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
        if (!pactl.waitForFinished(10000) || pactl.exitCode() != 0)
            endRun("pactl list sink-inputs failed");
        benchmark::DoNotOptimize(pactl.readAllStandardOutput());
    }
}
BENCHMARK(BM_PactlListSinkInputs)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // QProcess wants an application object; no display is opened here.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
