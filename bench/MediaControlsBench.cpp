// The media controls as a user meets them, against a player on the session bus (scripts/bench-media
// starts a private bus with the stand-in player on it):
//  - play/pause confirmed: from the command until the controller shows the player's new state, read
//    back from the player through the now-playing helper and its watch, as the media card waits;
//  - bar CPU: this program's processor time while the island's four music bars redraw at their
//    15 frames a second for ten seconds, beside the same ten seconds at rest;
//  - reading (`talvorn_media_bench reading`): one now-playing reading as the controller asks it, through
//    the reader's kept helper run until its state is decoded, beside `playerctl metadata` and a one-off
//    run of the helper, 40 runs interleaved; medians and spread.
#include "BenchEventLoop.h"
#include "BenchFailure.h"
#include "BenchPercentile.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/NowPlayingHelperRun.h"
#include "TALVORN/devices/media/NowPlayingStream.h"
#include "TALVORN/devices/media/SystemNowPlayingReader.h"
#include "TALVORN/island/views/IslandMarks.h"
#include "platform/testing/FakeDefaults.h"

#include <QApplication>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <string>
#include <cstdio>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace talvorn;
using Clock = std::chrono::steady_clock;

bool runUntil(const std::function<bool()>& done, int limit) { return bench::sleepUntil(done, limit); }

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

std::optional<bool> shownPlaying(const MediaControlsController& media) {
    if (!media.state() || !media.state()->record())
        return std::nullopt;
    return media.state()->record()->isPlaying;
}

void playPauseConfirmed() {
    platform::FakeDefaults defaults;
    // The program's own helper, beside TALVORN in the build.
    const QString helper = qEnvironmentVariable("TALVORN_NOWPLAYING_HELPER", NowPlayingHelperRun::defaultProgram());
    MediaControlsController media(MediaControlsController::Dependencies{
        defaults, true, std::make_unique<NowPlayingStream>(helper), nullptr, std::make_unique<SystemNowPlayingReader>(helper), {}});
    media.setEnabled(true);
    media.setShowsNowPlaying(true);
    media.viewerAppeared();
    if (!runUntil([&] { return shownPlaying(media).has_value(); }, 10000))
        bench::endRun("no player was shown: is the stand-in player on the session bus?");
    // The watch settles before the first command.
    runUntil([] { return false; }, 1000);
    std::vector<double> waits;
    for (int i = 0; i < 30; ++i) {
        const bool before = *shownPlaying(media);
        const auto start = Clock::now();
        media.requestCommand(MediaCommand::playPause);
        if (!runUntil([&] { return shownPlaying(media) == !before; }, 5000))
            bench::endRun("the new state was never shown");
        waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        runUntil([] { return false; }, 100);
    }
    std::printf("play/pause confirmed: median %.1f ms, 90th percentile %.1f ms (%zu commands)\n", bench::percentile(waits, 0.5),
                bench::percentile(waits, 0.9), waits.size());
    media.viewerLeft();
}

// The bars as the island draws them: redrawn at their frame rate while they move.
class Bars final : public QWidget {
public:
    bool playing = false;
    int frames = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillRect(rect(), Qt::black);
        MusicBars::paint(painter, QRectF(rect()), Qt::white, MusicBars::heights(secondsSinceReferenceDate(), playing, false));
        ++frames;
    }
};

double barSeconds(Bars& bars, bool playing) {
    bars.playing = playing;
    bars.frames = 0;
    QTimer tick;
    tick.setInterval(MusicBars::frameMilliseconds);
    QObject::connect(&tick, &QTimer::timeout, &bars, [&] { bars.update(); });
    if (playing)
        tick.start();
    // One plain wait, so the loop itself wakes only for the bars.
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    const double before = processorSeconds();
    loop.exec();
    return processorSeconds() - before;
}

void barProcessorTime() {
    Bars bars;
    bars.resize(int(MusicBars::width()) + 8, int(MusicBars::rowHeight) + 8);
    bars.show();
    runUntil([] { return false; }, 500);
    const double rest = barSeconds(bars, false);
    const double moving = barSeconds(bars, true);
    std::printf("bar CPU: %.2f %% of one core while playing (%d frames in 10 s), %.2f %% at rest\n", moving * 10, bars.frames,
                rest * 10);
}

// A whole run of another program, from spawning it until it has ended, its output thrown away.
std::optional<double> runMilliseconds(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void printRuns(const char* name, std::vector<double> runs) {
    if (runs.empty())
        return;
    std::sort(runs.begin(), runs.end());
    std::printf("%-38s median %6.2f ms  (%.2f-%.2f, %zu runs)\n", name, bench::percentile(runs, 0.5), runs.front(), runs.back(),
                runs.size());
}

void readingBesidePeers() {
    const QString helper = qEnvironmentVariable("TALVORN_NOWPLAYING_HELPER", NowPlayingHelperRun::defaultProgram());
    // As the application model builds it.
    SystemNowPlayingReader reader(helper, 3000, SystemNowPlayingReader::Runs::kept);
    const auto read = [&]() -> double {
        QEventLoop loop;
        bool shown = false;
        const auto start = Clock::now();
        reader.read([&](NowPlayingState state) {
            shown = state.record() != nullptr;
            loop.quit();
        });
        loop.exec();
        const double milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (!shown)
            bench::endRun("the reading showed no player: is the stand-in player on the session bus?");
        return milliseconds;
    };
    read(); // the kept run's own start, paid once a session
    // The peer is taken from the PATH, as a user runs it; the helper is a one-off run of the same program.
    std::optional<std::string> playerctl;
    if (runMilliseconds({"playerctl", "--version"}))
        playerctl = "playerctl";
    const std::string oneOff = helper.toStdString();
    std::vector<double> kept, peer, once;
    for (int i = 0; i < 40; ++i) {
        kept.push_back(read());
        if (playerctl)
            if (const auto ms = runMilliseconds({*playerctl, "metadata"}))
                peer.push_back(*ms);
        if (const auto ms = runMilliseconds({oneOff, "read"}))
            once.push_back(*ms);
    }
    printRuns("TALVORN reading (kept helper):", kept);
    printRuns("playerctl metadata:", peer);
    printRuns("talvorn-nowplaying read (one run):", once);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    if (application.arguments().value(1) == QStringLiteral("reading")) {
        readingBesidePeers();
        return 0;
    }
    playPauseConfirmed();
    barProcessorTime();
    return 0;
}
