// What the quit guard adds to a Ctrl+Q that acts: from the key sent through XTest until the focused
// window of another client receives it, with the guard holding the key (and passing it) and without.
// Runs under scripts/bench-quitguard, which starts a private Xvfb with openbox.
#include "bench/BenchXTestKeyboard.h"
#include "platform/input/KeyGuardXcb.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <xcb/xcb.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr xcb_keysym_t controlLeft = 0xffe3;
constexpr xcb_keysym_t letterQ = 0x71;

// The application in front: a window with the focus that waits for the next key press.
class FocusedWindow {
public:
    FocusedWindow() {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        const uint32_t values[] = {1, XCB_EVENT_MASK_KEY_PRESS};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_connection, m_window);
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }
    ~FocusedWindow() { xcb_disconnect(m_connection); }

    // The window manager may still be handing the focus back from the window of an earlier run.
    void focus() {
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    // Whether a press of `key` arrived within a second.
    bool waitForPress(xcb_keycode_t key) {
        const auto deadline = Clock::now() + std::chrono::seconds(1);
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const bool hit = (event->response_type & 0x7f) == XCB_KEY_PRESS
                                 && reinterpret_cast<xcb_key_press_event_t*>(event)->detail == key;
                std::free(event);
                if (hit)
                    return true;
            }
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&fd, 1, 5);
        }
        return false;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_window;
};

void ctrlQ(benchmark::State& state, bool guarded) {
    talvorn::bench::XTestKeyboard keyboard;
    FocusedWindow front;
    talvorn::platform::KeyGuardXcb guard;
    std::unique_ptr<talvorn::platform::KeyGuard::Guarding> guarding;
    if (guarded) {
        // The press that acts (a second one within the window): the handler passes it.
        auto started = guard.guard({true, false}, [](const talvorn::platform::GuardedKeyEvent&) {
            return talvorn::platform::GuardAnswer::pass;
        });
        if (!started) {
            state.SkipWithError(started.error().message.toStdString().c_str());
            return;
        }
        guarding = std::move(*started);
    }
    xcb_connection_t* c = keyboard.connection();
    const xcb_keycode_t q = [&] {
        const xcb_setup_t* setup = xcb_get_setup(c);
        auto* reply = xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, setup->max_keycode - setup->min_keycode + 1), nullptr);
        xcb_keycode_t found = 0;
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(reply);
        for (int code = 0; code <= setup->max_keycode - setup->min_keycode && !found; ++code)
            if (symbols[code * reply->keysyms_per_keycode] == letterQ)
                found = xcb_keycode_t(setup->min_keycode + code);
        std::free(reply);
        return found;
    }();
    for (auto _ : state) {
        front.focus();
        keyboard.key(controlLeft, true);
        keyboard.sync();
        const auto start = Clock::now();
        keyboard.key(letterQ, true);
        xcb_flush(c);
        const bool arrived = front.waitForPress(q);
        const auto took = Clock::now() - start;
        keyboard.key(letterQ, false);
        keyboard.key(controlLeft, false);
        keyboard.sync();
        if (!arrived) {
            state.SkipWithError("Ctrl+Q did not reach the focused window within a second.");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
}

void BM_CtrlQUnguarded(benchmark::State& state) { ctrlQ(state, false); }
void BM_CtrlQGuardedPassed(benchmark::State& state) { ctrlQ(state, true); }
BENCHMARK(BM_CtrlQGuardedPassed)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);
BENCHMARK(BM_CtrlQUnguarded)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50);

} // namespace

BENCHMARK_MAIN();
