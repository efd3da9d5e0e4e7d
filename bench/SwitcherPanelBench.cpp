// The window switcher's opening as a user waits for it, on a real X server (run it under Xvfb with
// openbox, as scripts/bench-switcher does) with 6 and with 30 windows of another client: from the press
// of its shortcut, typed through XTest by another client, through the grab on the shared connection,
// until the panel is mapped, exposed, and its first frame painted with a card per window and handed to
// the X server. Previews come later and are not part of it. Each run then ends the session with
// Escape, as a user who changed their mind would.
#include "BenchEventLoop.h"
#include "BenchFailure.h"
#include "BenchPercentile.h"
#include "BenchXTestKeyboard.h"
#include "TALVORN/windows/switcher/SwitcherHost.h"
#include "TALVORN/windows/switcher/SwitcherPanel.h"
#include "TALVORN/windows/switcher/SwitcherPanelView.h"
#include "TALVORN/windows/switcher/WindowSwitcherController.h"
#include "platform/previews/WindowPreviewsXcb.h"
#include "platform/switcherinput/SwitcherInputXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace {

using namespace talvorn;
using bench::waitUntil;

class BenchHost final : public SwitcherHost {
public:
    void refreshWindowPermission() override {}
    bool isSwitcherModuleEnabled() const override { return true; }
    bool isSwitcherModuleUsable() const override { return true; }
    void setSwitcherModuleEnabled(bool) override {}
    int activeShortcutRecorders() const override { return 0; }
    void setShortcutRecording(bool) override {}
    void setSwitcherShortcuts(const std::optional<KeyboardShortcut>&, const std::optional<KeyboardShortcut>&) override {}
    QSet<QString> switcherShortcutConflicts() const override { return {}; }
    void registerGlobalShortcuts() override {}
};

// Another client's top-level windows, mapped and named, managed by the window manager.
class OtherWindows {
public:
    explicit OtherWindows(int count) {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        for (int i = 0; i < count; ++i) {
            const xcb_window_t window = xcb_generate_id(m_connection);
            const quint32 values[] = {screen->white_pixel};
            xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, qint16(40 * (i % 10)),
                              qint16(30 * (i / 10)), 500, 350, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                              XCB_CW_BACK_PIXEL, values);
            const QByteArray title = QStringLiteral("Bench window %1").arg(i).toUtf8();
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                quint32(title.size()), title.constData());
            xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                11, "bench\0Bench");
            xcb_map_window(m_connection, window);
            m_windows.push_back(window);
        }
        xcb_flush(m_connection);
        settle(screen->root);
    }
    ~OtherWindows() { xcb_disconnect(m_connection); }
    OtherWindows(const OtherWindows&) = delete;
    OtherWindows& operator=(const OtherWindows&) = delete;

private:
    // Until the window manager lists every window and has stopped moving the focus among them: it
    // focuses each new window as it maps it, and a focus change while the switcher is open ends its
    // session, as a click elsewhere does. On a busy machine fluxbox takes seconds over 30 windows.
    void settle(xcb_window_t root) {
        const xcb_atom_t clientList = atom("_NET_CLIENT_LIST");
        const xcb_atom_t activeWindow = atom("_NET_ACTIVE_WINDOW");
        QElapsedTimer waited;
        waited.start();
        QElapsedTimer steady;
        steady.start();
        std::optional<std::vector<quint32>> last;
        while (waited.elapsed() < 15'000) {
            std::vector<quint32> listed = values(root, clientList);
            const std::vector<quint32> active = values(root, activeWindow);
            const bool all = std::ranges::all_of(m_windows, [&](xcb_window_t w) {
                return std::ranges::find(listed, w) != listed.end();
            });
            listed.insert(listed.end(), active.begin(), active.end());
            if (!all || listed != last) {
                last = std::move(listed);
                steady.restart();
            } else if (steady.elapsed() >= 500) {
                return;
            }
            QThread::msleep(20);
        }
    }
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }
    std::vector<quint32> values(xcb_window_t window, xcb_atom_t name) {
        auto* reply = xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, window, name, XCB_ATOM_ANY, 0, 1024), nullptr);
        std::vector<quint32> found;
        if (reply && reply->format == 32) {
            const auto* data = static_cast<const quint32*>(xcb_get_property_value(reply));
            found.assign(data, data + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        return found;
    }

    xcb_connection_t* m_connection;
    std::vector<xcb_window_t> m_windows;
};

constexpr xcb_keysym_t superKey = 0xffeb;
constexpr xcb_keysym_t controlKey = 0xffe3;
constexpr xcb_keysym_t tabKey = 0xff09;
constexpr xcb_keysym_t escapeKey = 0xff1b;

void BM_SwitcherShortcutUntilShown(benchmark::State& state) {
    const int count = int(state.range(0));
    OtherWindows windows(count);
    auto x = platform::XcbEventDispatcher::open();
    if (!x) {
        bench::endRun("No X server answers; run under Xvfb with a window manager.");
    }
    platform::WindowSystemXcb windowSystem(*x, nullptr);
    platform::SwitcherInputXcb input(*x);
    platform::WindowPreviewsXcb previews;
    BenchHost host;
    WindowSwitcherController controller(WindowSwitcherController::Dependencies{
        .host = &host,
        .defaults = std::make_shared<platform::FakeDefaults>(),
        .windowSystem = windowSystem,
        .input = input,
        .previews = &previews,
        .uptime = {},
        .pointer = [] { return QPoint(10, 10); },
        .topLevels = [] { return QList<QWidget*>{}; },
        // The benchmark's own windows stand for another application's.
        .ownPid = 1,
    });
    // Super+Tab: openbox keeps Alt+Tab for its own window cycling. Where the manager keeps Super+Tab
    // too (xfwm4 and fluxbox cycle their windows with it), Ctrl+Super+Tab, as a user there would.
    controller.setShortcut(KeyboardShortcut{48, QStringLiteral("Tab"), ShortcutModifiers(ShortcutModifiers::command)});
    controller.applyShortcuts(true);
    const bool withControl = controller.registrationState() != GlobalHotKeyRegistrationState::active;
    if (withControl) {
        controller.setShortcut(KeyboardShortcut{
            48, QStringLiteral("Tab"), ShortcutModifiers(ShortcutModifiers::command | ShortcutModifiers::control)});
        controller.applyShortcuts(true);
        if (controller.registrationState() != GlobalHotKeyRegistrationState::active)
            bench::endRun("Neither Super+Tab nor Ctrl+Super+Tab could be registered for the switcher.");
    }
    const auto shown = [&] {
        SwitcherPanel* panel = controller.panel();
        return panel && panel->windowHandle() && panel->windowHandle()->isExposed() &&
               panel->view()->cards().size() >= count;
    };
    const auto gone = [&] {
        SwitcherPanel* panel = controller.panel();
        return !panel || !panel->windowHandle() || !panel->windowHandle()->isExposed();
    };

    // The panel reports its session's first frame once it is painted and flushed.
    bool framed = false;
    QObject::connect(&controller, &WindowSwitcherController::panelShown, &controller, [&] {
        framed = false;
        QObject::connect(controller.panel(), &SwitcherPanel::framed, &controller, [&] { framed = true; },
                         Qt::SingleShotConnection);
    });

    bench::XTestKeyboard keyboard;
    qsizetype cards = 0;
    std::vector<double> presses;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        if (withControl)
            keyboard.key(controlKey, true);
        keyboard.key(superKey, true);
        keyboard.key(tabKey, true);
        keyboard.key(tabKey, false);
        keyboard.sync();
        if (!waitUntil([&] { return shown() && framed; }, 20'000)) {
            SwitcherPanel* panel = controller.panel();
            const bool exposed = panel && panel->windowHandle() && panel->windowHandle()->isExposed();
            // Whether the keyboard is free: a client holding it (the switcher or the window manager)
            // takes the shortcut's press before any grab of ours sees it.
            xcb_connection_t* probe = keyboard.connection();
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root;
            auto* grab = xcb_grab_keyboard_reply(
                probe, xcb_grab_keyboard(probe, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                nullptr);
            const bool keyboardFree = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
            std::free(grab);
            xcb_ungrab_keyboard(probe, XCB_CURRENT_TIME);
            xcb_flush(probe);
            const QByteArray reason =
                QStringLiteral("The switcher did not open and paint a card per window on its shortcut (press %1: "
                               "the panel %2, %3 of %4 cards, %5; session %6, keyboard %7).")
                    .arg(presses.size() + 1)
                    .arg(exposed ? QStringLiteral("shown") : panel ? QStringLiteral("not shown") : QStringLiteral("never made"))
                    .arg(panel ? panel->view()->cards().size() : 0)
                    .arg(count)
                    .arg(framed ? QStringLiteral("painted") : QStringLiteral("not painted"))
                    .arg(controller.isPresented() ? QStringLiteral("open") : QStringLiteral("not open"))
                    .arg(input.isHoldingKeyboard() ? QStringLiteral("held by the switcher")
                         : keyboardFree            ? QStringLiteral("free")
                                                   : QStringLiteral("held by another client"))
                    .toUtf8();
            bench::endRun(reason.constData());
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        presses.push_back(double(timer.nsecsElapsed()) / 1e6);
        cards = controller.panel()->view()->cards().size();
        keyboard.key(escapeKey, true);
        keyboard.key(escapeKey, false);
        keyboard.key(superKey, false);
        if (withControl)
            keyboard.key(controlKey, false);
        keyboard.sync();
        if (!waitUntil(gone))
            bench::endRun("The switcher did not close on Escape.");
        waitUntil([] { return false; }, 50);
    }
    state.counters["cards"] = double(cards);
    // Over every press, not over the means of repetitions: the slow presses are the ones a user notices.
    state.counters["median_ms"] = bench::percentile(presses, 0.5);
    state.counters["p95_ms"] = bench::percentile(presses, 0.95);
}
BENCHMARK(BM_SwitcherShortcutUntilShown)
    ->Arg(6)
    ->Arg(30)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(100);

} // namespace

int main(int argc, char** argv) {
    // The panel is a real window of the X server, mapped and painted as a user sees it.
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
