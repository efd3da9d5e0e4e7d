// Hot key to window settled on a real X server with openbox, for a window that must move and resize:
// the arrow key of an arrangement chord, typed through XTest, until another process's window (xlogo,
// 300 × 200, no resize steps) reads at its new frame on a connection of its own ("frame_*_ms"), and
// until the window action service has confirmed it ("median_ms", "p95_ms"). One run starts from a free
// window, one from a maximised window. The program fails when either confirmed median is over 50 ms.
// Runs under scripts/bench-windows, which starts a private Xvfb with openbox.
#include "BenchPercentile.h"
#include "BenchXTestKeyboard.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/vocabulary/DisplayGeometry.h"
#include "platform/Platform.h"
#include "platform/accessibility/AccessibilityTrustX11.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeRunningApplications.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <X11/keysym.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace {

using namespace talvorn;
using Clock = std::chrono::steady_clock;

constexpr double budgetMilliseconds = 50;
// The confirmed median of each run that measured, for the verdict after all runs.
std::vector<std::pair<const char*, double>> confirmedMedians;
int runsStarted = 0;

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

bool near(const QRect& frame, const QRectF& target) {
    return std::abs(frame.x() - target.x()) <= 3 && std::abs(frame.y() - target.y()) <= 3 &&
           std::abs(frame.width() - target.width()) <= 3 && std::abs(frame.height() - target.height()) <= 3;
}

bool waitFor(const std::function<bool()>& condition, int ms = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        spin(5);
    }
    return true;
}

// The window manager maximises the window, as a double click on its title bar does.
void maximize(xcb_connection_t* c, quint32 window) {
    auto atom = [c](const char* name) {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    };
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom("_NET_WM_STATE");
    event.data.data32[0] = 1;
    event.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    event.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    event.data.data32[3] = 2;
    xcb_send_event(c, 0, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

void hotKeyToMoveAndResize(benchmark::State& state, bool fromMaximized, const char* name) {
    ++runsStarted;
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xlogo")).isEmpty()) {
        state.SkipWithError("No X server or no xlogo: run it through scripts/bench-windows.");
        return;
    }
    auto x = platform::XcbEventDispatcher::open();
    // The observer: another connection, as another program would read the window.
    auto outside = platform::XcbEventDispatcher::open();
    if (!x || !outside) {
        state.SkipWithError("The X server did not answer.");
        return;
    }
    platform::WindowSystemXcb observer(*outside, nullptr);
    auto defaults = std::make_shared<platform::FakeDefaults>();
    defaults->setValue(QStringLiteral("talvorn.enabledModules"), QVariantList{QStringLiteral("WIN")});
    platform::Platform platform;
    platform.defaults = defaults;
    platform.hotKeys = std::make_unique<platform::HotKeysXcb>(*x);
    platform.runningApplications = std::make_unique<platform::FakeRunningApplications>();
    platform.accessibilityTrust = std::make_unique<platform::AccessibilityTrustX11>(*x);
    platform.windowSystem = std::make_unique<platform::WindowSystemXcb>(*x, nullptr);
    HangWatchdog watchdog;
    AppModel model(AppModel::Dependencies{
        .settingsStore = LocalSettingsStore::standard(defaults),
        .platform = platform,
        .watchdog = &watchdog,
        .fansReadable = false,
    });
    int feedbacks = 0;
    QObject::connect(&model, &AppModel::windowManagementFeedbackChanged, &model, [&] { ++feedbacks; });

    const QString title = QStringLiteral("TalvornBench");
    QProcess client;
    client.start(QStringLiteral("xlogo"), {QStringLiteral("-title"), title, QStringLiteral("-geometry"),
                                           QStringLiteral("300x200+200+150")});
    std::optional<quint32> id;
    waitFor([&] {
        if (const auto windows = observer.visibleWindows()) {
            for (const platform::WindowDescription& window : *windows) {
                if (window.title == title && window.pid == client.processId())
                    id = window.id;
            }
        }
        return id.has_value();
    }, 5000);
    if (!id || !platform.windowSystem->activate(*id) ||
        !waitFor([&] { return platform.windowSystem->activeWindow() == id; })) {
        state.SkipWithError("The xlogo window did not appear.");
        return;
    }

    bench::XTestKeyboard keyboard;
    std::vector<double> confirmed;
    std::vector<double> reached;
    bool toLeft = true;
    for (auto _ : state) {
        // Back to a free 300 × 200 window (or a maximised one) before every press, so every press moves
        // and resizes.
        const QRect free(200 + (toLeft ? 500 : 0), 150, 300, 200);
        (void)observer.moveResize(*id, free.topLeft(), free.size());
        if (!waitFor([&] { return near(observer.window(*id)->frame, QRectF(free)); })) {
            state.SkipWithError("The window did not go back to its free frame.");
            break;
        }
        if (fromMaximized) {
            maximize(keyboard.connection(), *id);
            if (!waitFor([&] { return observer.window(*id)->maximizedVertically; })) {
                state.SkipWithError("The window manager did not maximise the window.");
                break;
            }
        }
        spin(100);
        const WindowArrangement arrangement = toLeft ? WindowArrangement::leftHalf : WindowArrangement::rightHalf;
        const xcb_keysym_t arrow = toLeft ? XK_Left : XK_Right;
        toLeft = !toLeft;
        const QRectF target = *WindowActionService::targetFrame(
            arrangement, DisplayGeometry::currentDisplays(observer), model.windowBehavior(),
            QRectF(observer.window(*id)->frame));
        const int before = feedbacks;
        for (const xcb_keysym_t modifier : {XK_Control_L, XK_Alt_L, XK_Super_L})
            keyboard.key(modifier, true);
        keyboard.sync();
        keyboard.key(arrow, true);
        keyboard.sync();
        const auto pressed = Clock::now();
        std::optional<Clock::time_point> frameAt;
        QElapsedTimer waited;
        waited.start();
        while ((feedbacks == before || model.windowActionInProgressID()) && waited.elapsed() < 3000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (!frameAt) {
                if (const auto window = observer.window(*id); window && near(window->frame, target))
                    frameAt = Clock::now();
            }
        }
        const auto done = Clock::now();
        keyboard.key(arrow, false);
        for (const xcb_keysym_t modifier : {XK_Super_L, XK_Alt_L, XK_Control_L})
            keyboard.key(modifier, false);
        keyboard.sync();
        const auto& feedback = model.windowManagementFeedback();
        if (feedbacks == before || !feedback || feedback->result != WindowManagementResult::arranged) {
            state.SkipWithError(feedback ? qPrintable(feedback->message) : "The window did not settle.");
            break;
        }
        const double seconds = std::chrono::duration<double>(done - pressed).count();
        state.SetIterationTime(seconds);
        confirmed.push_back(seconds * 1000);
        if (frameAt)
            reached.push_back(std::chrono::duration<double, std::milli>(*frameAt - pressed).count());
    }
    client.kill();
    client.waitForFinished(2000);
    if (!confirmed.empty()) {
        state.counters["median_ms"] = bench::percentile(confirmed, 0.5);
        confirmedMedians.emplace_back(name, bench::percentile(confirmed, 0.5));
        state.counters["p95_ms"] = bench::percentile(confirmed, 0.95);
    }
    if (!reached.empty()) {
        state.counters["frame_median_ms"] = bench::percentile(reached, 0.5);
        state.counters["frame_p95_ms"] = bench::percentile(reached, 0.95);
    }
}

void BM_HotKeyToFreeWindowMovedAndResized(benchmark::State& state) {
    hotKeyToMoveAndResize(state, false, "free window moved and resized");
}
BENCHMARK(BM_HotKeyToFreeWindowMovedAndResized)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

void BM_HotKeyToMaximisedWindowArranged(benchmark::State& state) {
    hotKeyToMoveAndResize(state, true, "maximised window arranged");
}
BENCHMARK(BM_HotKeyToMaximisedWindowArranged)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A run that could not measure has already said why; it counts as a failure too.
    bool within = runsStarted > 0 && confirmedMedians.size() == std::size_t(runsStarted);
    for (const auto& [name, median] : confirmedMedians) {
        const bool held = median <= budgetMilliseconds;
        within = within && held;
        std::printf("hot key to %s: median %.1f ms%s\n", name, median, held ? "" : ", over 50 ms");
    }
    std::fflush(stdout);
    return within ? 0 : 1;
}
