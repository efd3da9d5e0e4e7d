// The radial menu's trigger until its ring is on screen, on a real X server (scripts/bench-radial runs it
// under Xvfb with openbox): the controller, its raw-event listener and its ring window as the program
// builds them, while another client holds Right Alt through XTest. The hold delay is set to nothing, so
// what is timed is the path after the trigger: the key's raw event reaching the controller, the ring
// being laid out and its window mapped, as a third client sees the map. Prints the median and the 95th
// percentile of 40 openings and fails when the median is over 30 ms.
#include "bench/BenchEventLoop.h"
#include "bench/BenchFailure.h"
#include "bench/BenchPercentile.h"
#include "bench/BenchXTestKeyboard.h"
#include "TALVORN/devices/radial/RadialController.h"
#include "platform/input/GlobalInputXcb.h"
#include "platform/overlay/OverlayWindowingXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <xcb/xcb.h>

namespace {

using namespace talvorn;
using Clock = std::chrono::steady_clock;
constexpr xcb_keysym_t rightAlt = 0xffea;
constexpr int runs = 40;
constexpr double budgetMs = 30;

// Another client that sees every top-level window being mapped or unmapped.
class MapWatch {
public:
    MapWatch()
        : m_connection(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screen->root, XCB_CW_EVENT_MASK, &mask);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~MapWatch() { xcb_disconnect(m_connection); }

    // Reads what has arrived; true when a window was mapped (`mapped`) or unmapped (not `mapped`).
    bool saw(bool mapped) {
        bool seen = false;
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const uint8_t type = event->response_type & 0x7f;
            seen = seen || type == (mapped ? XCB_MAP_NOTIFY : XCB_UNMAP_NOTIFY);
            std::free(event);
        }
        return seen;
    }

private:
    xcb_connection_t* m_connection;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    auto x = platform::XcbEventDispatcher::open();
    if (!x)
        bench::endRun("no X server answers");
    platform::GlobalInputXcb input(*x);
    platform::OverlayWindowingXcb overlay;
    platform::FakeDefaults defaults;
    RadialController radial(RadialController::Dependencies{
        .defaults = defaults,
        .input = &input,
        .registry = nullptr,
        .frontApplication = {},
        .visibleFrame = {},
        .overlay = &overlay,
        .steps = {},
        .applicationIcon = {},
        .applicationName = {},
        .showsPanel = true,
    });
    RadialController::Timing timing;
    timing.holdDelay = std::chrono::milliseconds(0);
    radial.setTiming(timing);
    radial.setListening(true);
    radial.setEnabled(true);

    bench::XTestKeyboard keyboard;
    MapWatch watch;
    std::vector<double> opened;
    for (int run = 0; run < runs + 1; ++run) {
        watch.saw(true);
        const auto start = Clock::now();
        keyboard.key(rightAlt, true);
        keyboard.sync();
        bool mapped = false;
        if (!bench::processUntil([&] { return mapped = mapped || watch.saw(true); }, 2'000))
            bench::endRun("the ring was not mapped within 2 s of Right Alt");
        const auto took = Clock::now() - start;
        keyboard.key(rightAlt, false);
        keyboard.sync();
        if (!bench::processUntil([&] { return !radial.isShown(); }, 2'000))
            bench::endRun("the ring did not close within 2 s of letting go");
        // The first opening also makes the ring's window; it is not what a user waits on afterwards.
        if (run > 0)
            opened.push_back(std::chrono::duration<double, std::milli>(took).count());
    }
    const double median = bench::percentile(opened, 0.5);
    std::printf("%-44s median %8.3f ms   p95 %8.3f ms   (%zu runs)\n", "Right Alt held until the ring is mapped", median,
                bench::percentile(opened, 0.95), opened.size());
    return median <= budgetMs ? 0 : 1;
}
