// The microphone's toggle shortcut as a person presses it: an XTest key press sent from this separate
// process to the X server TALVORN runs on, until the sound server reads the default input's mute back
// changed. scripts/bench-microphone-key starts the desktop, the sound server and TALVORN with its
// toggle shortcut on Ctrl+Alt+M, then runs this.
// Usage: talvorn_microphone_key_bench [trials]
#include "platform/audio/AudioSystemPulse.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

[[noreturn]] void endRun(const char* why) {
    std::fprintf(stderr, "microphone key bench: %s\n", why);
    std::exit(1);
}

xcb_keycode_t keycode(xcb_key_symbols_t* symbols, xcb_keysym_t symbol) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, symbol);
    if (!codes || codes[0] == 0)
        endRun("the X server's keyboard has no key for a symbol the shortcut needs");
    const xcb_keycode_t code = codes[0];
    std::free(codes);
    return code;
}

void wait(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int trials = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;

    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        endRun("no X server (DISPLAY)");
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(x);
    const xcb_keycode_t keys[] = {keycode(symbols, XK_Control_L), keycode(symbols, XK_Alt_L), keycode(symbols, XK_m)};

    talvorn::platform::AudioSystemPulse audio(QStringLiteral("TALVORN microphone key bench"));
    const auto devices = audio.devices(3s);
    if (!devices || devices->defaultSource.isEmpty())
        endRun("no sound server with a default input (PULSE_SERVER)");
    const QString source = devices->defaultSource;

    std::optional<bool> waitingFor;
    Clock::time_point pressed;
    std::optional<double> confirmed;
    QEventLoop* trialLoop = nullptr;
    talvorn::platform::AudioSystem::DeviceWatchHandlers handlers;
    handlers.context = &application;
    handlers.changed = [](bool) {};
    handlers.ended = [](const talvorn::platform::PlatformError&) { endRun("the sound server went away"); };
    // Told of every change of an input; the mute is read back to see whether this one was it.
    handlers.inputChanged = [&] {
        if (!waitingFor)
            return;
        if (audio.sourceMuted(source, 3s).value_or(!*waitingFor) != *waitingFor)
            return;
        confirmed = std::chrono::duration<double, std::milli>(Clock::now() - pressed).count();
        waitingFor.reset();
        if (trialLoop)
            trialLoop->quit();
    };
    auto watch = audio.watchDevices(std::move(handlers), 3s);
    if (!watch)
        endRun("the sound server would not tell of changes");

    std::vector<double> times;
    for (int trial = 0; trial < trials; ++trial) {
        const auto before = audio.sourceMuted(source, 3s);
        if (!before)
            endRun("the default input's mute can't be read");
        waitingFor = !*before;
        confirmed.reset();
        QEventLoop loop;
        trialLoop = &loop;
        QTimer::singleShot(5s, &loop, &QEventLoop::quit);
        pressed = Clock::now();
        for (xcb_keycode_t key : keys)
            xcb_test_fake_input(x, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            xcb_test_fake_input(x, XCB_KEY_RELEASE, *key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(x);
        if (!confirmed)
            loop.exec();
        trialLoop = nullptr;
        if (!confirmed)
            endRun("the mute did not change within 5 s of the key press (is the toggle shortcut Ctrl+Alt+M?)");
        times.push_back(*confirmed);
        std::printf("trial %2d: %s after %.2f ms\n", trial + 1, *waitingFor ? "muted" : "unmuted", *confirmed);
        // Apart, as a person's presses are: each one is a fresh toggle, not a burst.
        wait(250ms);
    }
    std::vector<double> sorted = times;
    std::ranges::sort(sorted);
    double sum = 0;
    for (double t : times)
        sum += t;
    std::printf("key press → mute read back, %d presses: median %.2f ms, mean %.2f ms, min %.2f ms, max %.2f ms\n",
                trials, sorted[sorted.size() / 2], sum / double(times.size()), sorted.front(), sorted.back());
    xcb_key_symbols_free(symbols);
    xcb_disconnect(x);
    return 0;
}
