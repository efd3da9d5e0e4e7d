// Hot key to window settled on a real X server with openbox: the arrow key of an arrangement chord,
// typed through XTest, until the window action service has confirmed an xterm of another process at
// its new frame ("median_ms"), and until the frame first reads as the target ("frame_ms"): the
// difference is the confirmation rule's own reads, 50 ms apart. Runs under scripts/bench-windows,
// which starts a private Xvfb with openbox.
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/windows/actions/WindowActionService.h"
#include "TALVORN/windows/core/DisplayGeometry.h"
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
#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

using namespace talvorn;
using Clock = std::chrono::steady_clock;

// The user's keyboard: XTest on a connection of its own, as xdotool would type.
class Keyboard {
public:
    Keyboard()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection)) {}
    ~Keyboard() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    void key(xcb_keysym_t symbol, bool press) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
        if (!codes)
            return;
        xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        std::free(codes);
    }
    // Returns once the server has handled every key sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
};

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

bool near(const QRect& frame, const QRectF& target, QSize slack) {
    return std::abs(frame.x() - target.x()) <= 3 && std::abs(frame.y() - target.y()) <= 3 &&
           std::abs(frame.width() - target.width()) <= std::max(3, slack.width()) &&
           std::abs(frame.height() - target.height()) <= std::max(3, slack.height());
}

void BM_HotKeyToWindowSettledOnXvfb(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || QStandardPaths::findExecutable(QStringLiteral("xterm")).isEmpty()) {
        state.SkipWithError("No X server or no xterm: run it through scripts/bench-windows.");
        return;
    }
    auto x = platform::XcbEventDispatcher::open();
    if (!x) {
        state.SkipWithError("The X server did not answer.");
        return;
    }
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

    QProcess terminal;
    terminal.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("TalvornBench"),
                                            QStringLiteral("-geometry"), QStringLiteral("80x24+200+150")});
    std::optional<quint32> id;
    QElapsedTimer started;
    started.start();
    while (!id && started.elapsed() < 5000) {
        spin(20);
        if (const auto windows = platform.windowSystem->visibleWindows()) {
            for (const platform::WindowDescription& window : *windows) {
                if (window.title == QStringLiteral("TalvornBench") && window.pid == terminal.processId())
                    id = window.id;
            }
        }
    }
    if (!id || !platform.windowSystem->activate(*id)) {
        state.SkipWithError("The xterm window did not appear.");
        return;
    }
    while (platform.windowSystem->activeWindow() != id && started.elapsed() < 8000)
        spin(10);
    const QSize cell = platform.windowSystem->window(*id)->resizeIncrement;

    Keyboard keyboard;
    std::vector<double> confirmed;
    std::vector<double> reached;
    bool toLeft = true;
    for (auto _ : state) {
        const WindowArrangement arrangement = toLeft ? WindowArrangement::leftHalf : WindowArrangement::rightHalf;
        const xcb_keysym_t arrow = toLeft ? XK_Left : XK_Right;
        toLeft = !toLeft;
        const QRectF target = *WindowActionService::targetFrame(
            arrangement, DisplayGeometry::currentDisplays(*platform.windowSystem), model.windowBehavior(),
            QRectF(platform.windowSystem->window(*id)->frame));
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
                if (const auto window = platform.windowSystem->window(*id); window && near(window->frame, target, cell))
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
        // A press while the last arrangement is wound up would be dropped, as it should.
        spin(150);
    }
    terminal.kill();
    terminal.waitForFinished(2000);
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    if (!confirmed.empty()) {
        state.counters["median_ms"] = median(confirmed);
        state.counters["max_ms"] = *std::max_element(confirmed.begin(), confirmed.end());
    }
    if (!reached.empty())
        state.counters["frame_ms"] = median(reached);
}
BENCHMARK(BM_HotKeyToWindowSettledOnXvfb)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
