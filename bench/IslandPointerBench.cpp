// The notch island's pointer path as a user meets it, on a real X server (scripts/bench-island runs
// it under Xvfb with openbox): the island's own window, pointer watch and desktop, as the program
// builds them, while another client moves the pointer through XTest.
//  - one raw pointer event: from the motion sent until the island's controller has handled it, and
//    the controller's own share of that;
//  - hover to open frame: from the pointer coming to rest on the island until the open island's first
//    frame was painted (the island waits its hover delay first: 180 ms by default);
//  - processor time of this program while a mover process sweeps the pointer about the screen for
//    ten seconds at 120 motions a second, below the top band and then within it.
#include "BenchEventLoop.h"
#include "BenchFailure.h"
#include "BenchPercentile.h"
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/IslandDesktopPlatform.h"
#include "TALVORN/island/controller/IslandPanel.h"
#include "platform/input/GlobalInputXcb.h"
#include "platform/overlay/OverlayWindowingXcb.h"
#include "platform/power/ContinuousClockLinux.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <vector>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace {

using namespace talvorn;
using Clock = std::chrono::steady_clock;

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs the event loop (sleeping in it, not spinning) until `done` holds or `limit` passed.
bool runUntil(const std::function<bool()>& done, int limit = 3000) { return bench::sleepUntil(done, limit); }

// The program's desktop, noting when each pointer event was handled and what handling it cost.
class TimedDesktop final : public IslandDesktop {
public:
    explicit TimedDesktop(IslandDesktop& real)
        : m_real(real) {}
    QList<IslandScreen> screens() const override { return m_real.screens(); }
    QPointF pointerLocation() const override { return m_real.pointerLocation(); }
    std::unique_ptr<Watch> watchPointer(std::function<void(PointerEvent, quint32)> handler) override {
        return m_real.watchPointer([this, handler = std::move(handler)](PointerEvent event, quint32 time) {
            const auto begin = Clock::now();
            handler(event, time);
            handled = Clock::now();
            cost.push_back(milliseconds(handled - begin));
            ++events;
        });
    }
    std::unique_ptr<Watch> watchActivation(std::function<void()> handler) override {
        return m_real.watchActivation(std::move(handler));
    }
    bool frontApplicationCovers(const IslandScreen& screen) const override {
        return m_real.frontApplicationCovers(screen);
    }

    Clock::time_point handled;
    std::vector<double> cost;
    int events = 0;

private:
    IslandDesktop& m_real;
};

class Mover {
public:
    Mover() {
        m_c = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_c))
            bench::endRun("no X server answers");
    }
    ~Mover() { xcb_disconnect(m_c); }
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;
    void moveTo(int x, int y) {
        xcb_test_fake_input(m_c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, XCB_NONE, qint16(x), qint16(y), 0);
        xcb_flush(m_c);
    }
    void sync() { std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }

private:
    xcb_connection_t* m_c;
};

// The mover process: sweeps the pointer in a circle about (x, y) at 120 motions a second.
int sweep(int x, int y, int seconds) {
    Mover mover;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (int step = 0; Clock::now() < end; ++step) {
        const double angle = step * 0.05;
        mover.moveTo(x + int(std::lround(300 * std::cos(angle))), y + int(std::lround(80 * std::sin(angle))));
        QThread::usleep(1'000'000 / 120);
    }
    return 0;
}

double processorSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void report(const char* what, std::vector<double> values, const char* unit) {
    std::printf("%-44s median %8.3f %s   p95 %8.3f %s   (%zu runs)\n", what, bench::percentile(values, 0.5), unit,
                bench::percentile(values, 0.95), unit, values.size());
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && qstrcmp(argv[1], "--sweep") == 0)
        return sweep(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    auto x = platform::XcbEventDispatcher::open();
    if (!x)
        bench::endRun("no X server answers");
    platform::WindowSystemXcb windows(*x, nullptr);
    platform::GlobalInputXcb input(*x);
    platform::OverlayWindowingXcb overlay;
    platform::ContinuousClockLinux clock;
    IslandDesktopPlatform real(windows, &input);
    TimedDesktop desktop(real);

    IslandNotchOptions options;
    options.enabled = true;
    options.onDisplaysWithoutNotch = true;
    // Opens when the pointer rests on it.
    options.presence = IslandNotchOptions::Presence::hover;
    IslandPanel* panel = nullptr;
    int paints = 0;
    Clock::time_point painted;
    struct PaintWatch final : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                // The frame is handed to the server once the paint returns to the loop.
                QTimer::singleShot(0, this, onPaint);
            return false;
        }
    } paintWatch;
    paintWatch.onPaint = [&] {
        ++paints;
        painted = Clock::now();
    };
    IslandController island(IslandController::Dependencies{clock, desktop,
                                                           [&](IslandController&) {
                                                               auto made = std::make_unique<IslandPanel>(
                                                                   IslandPanel::Dependencies{overlay, &windows, [&real] {
                                                                                                 return real.primaryHeight();
                                                                                             }});
                                                               panel = made.get();
                                                               panel->installEventFilter(&paintWatch);
                                                               return made;
                                                           }},
                            options);
    if (!runUntil([&] { return panel && panel->isVisible() && island.geometry(); }, 5000))
        bench::endRun("the island's window did not show");
    const QRect screen = windows.displays().first().frame;
    const int centre = screen.x() + screen.width() / 2;
    Mover mover;
    mover.moveTo(centre - 400, screen.y() + 600);
    mover.sync();
    runUntil([] { return false; }, 300);

    // One raw pointer event, far from the island and within the top band.
    for (const int y : {600, 150}) {
        std::vector<double> latency;
        desktop.cost.clear();
        for (int run = 0; run < 300; ++run) {
            const int before = desktop.events;
            const auto sent = Clock::now();
            mover.moveTo(centre - 400 + (run % 2 ? 3 : -3), screen.y() + y);
            if (!runUntil([&] { return desktop.events > before; }, 1000))
                bench::endRun("a pointer motion did not reach the island");
            latency.push_back(milliseconds(desktop.handled - sent));
            runUntil([] { return false; }, 2);
        }
        const QByteArray label = QByteArray("raw pointer event, motion to handled, y=") + QByteArray::number(y);
        report(label.constData(), latency, "ms");
        const QByteArray own = QByteArray("  of which the controller, y=") + QByteArray::number(y);
        report(own.constData(), desktop.cost, "ms");
    }

    // Hover to the open island's first frame.
    std::vector<double> opening;
    for (int run = 0; run < 20; ++run) {
        mover.moveTo(centre - 400, screen.y() + 600);
        if (!runUntil([&] { return island.phase() == IslandPhase::closed; }, 3000))
            bench::endRun("the island did not close when the pointer left");
        // A closed island waits for the pointer to move away from it before a hover counts again.
        mover.moveTo(centre - 390, screen.y() + 600);
        runUntil([] { return false; }, 300);
        const auto rested = Clock::now();
        mover.moveTo(centre, screen.y());
        if (!runUntil([&] { return island.phase() == IslandPhase::open; }, 3000))
            bench::endRun("resting on the island did not open it");
        const int before = paints;
        if (!runUntil([&] { return paints > before; }, 3000))
            bench::endRun("the open island was not painted");
        opening.push_back(milliseconds(painted - rested));
    }
    report("hover to open frame (hover delay 180 ms inside)", opening, "ms");

    // Processor time while the pointer moves, in the lower screen and in the top band.
    for (const int y : {600, 120}) {
        mover.moveTo(centre - 400, screen.y() + 600);
        runUntil([&] { return island.phase() == IslandPhase::closed; }, 3000);
        constexpr int seconds = 10;
        QProcess sweeper;
        sweeper.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--sweep"), QString::number(centre), QString::number(screen.y() + y),
                       QString::number(seconds)});
        if (!sweeper.waitForStarted(3000))
            bench::endRun("the mover did not start");
        const int eventsBefore = desktop.events;
        const double cpuBefore = processorSeconds();
        QElapsedTimer wall;
        wall.start();
        QEventLoop loop;
        QObject::connect(&sweeper, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot((seconds + 5) * 1000, &loop, &QEventLoop::quit);
        if (sweeper.state() != QProcess::NotRunning)
            loop.exec();
        const double cpu = processorSeconds() - cpuBefore;
        const double elapsed = double(wall.elapsed()) / 1000;
        std::printf("processor while the pointer moves, y=%-4d %6.2f %% of a core over %.1f s (%d events handled)\n",
                    y, 100 * cpu / elapsed, elapsed, desktop.events - eventsBefore);
    }
    return 0;
}
