// The window switcher's opening: from the shortcut's press to the panel shown with a card per window,
// on a real X server (run it under Xvfb with openbox, as scripts/bench-switcher does) with 20 windows
// of another client. Previews come later and are not part of it.
#include "BenchFailure.h"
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
#include <QThread>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace {

using namespace talvorn;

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

// Another client's 20 top-level windows, mapped and named, managed by the window manager.
class TwentyWindows {
public:
    TwentyWindows() {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        for (int i = 0; i < 20; ++i) {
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
        }
        xcb_flush(m_connection);
        QThread::msleep(1500); // the window manager frames and lists them
    }
    ~TwentyWindows() { xcb_disconnect(m_connection); }

private:
    xcb_connection_t* m_connection;
};

void BM_SwitcherPanelOpens(benchmark::State& state) {
    static TwentyWindows windows;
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
    qsizetype cards = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        controller.present(1, false, false);
        QCoreApplication::processEvents(); // the panel's first paint
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        cards = controller.panel() ? controller.panel()->view()->cards().size() : 0;
        controller.endSession();
        QCoreApplication::processEvents();
    }
    state.counters["cards"] = double(cards);
    if (cards < 20)
        bench::endRun("The panel did not show a card for each of the 20 windows.");
}
BENCHMARK(BM_SwitcherPanelOpens)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20)
    ->Repetitions(5)
    ->ComputeStatistics("median", [](const std::vector<double>& v) {
        std::vector<double> sorted = v;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    });

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
