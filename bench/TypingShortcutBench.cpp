// Typing shortcuts end to end on a real X server: the last key of an abbreviation, typed through
// XTest, until the expansion's text arrives in another client's window by its paste. Runs under
// scripts/bench-typing, which starts a private Xvfb with openbox.
#include "TALVORN/clipboard/snippets/SnippetExpander.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/KeyListenerXcb.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/pasteboard/PasteboardXcb.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace {

using namespace talvorn;
using Clock = std::chrono::steady_clock;

// A text window of another client: it pastes the clipboard on Control+V, as an editor does, and
// notes when the text arrived.
class PasteTarget {
public:
    // The thread starts last because run() reads the window, the atoms and the key symbols without
    // a lock. They must all be set by then and stay unchanged while it runs.
    PasteTarget() {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_root = screen->root;
        m_window = xcb_generate_id(m_connection);
        // The values follow the order of the mask bits, background pixel before event mask, not
        // the order in which the flags are written.
        const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_PROPERTY_CHANGE};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, m_root, 0, 0, 400, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
        xcb_map_window(m_connection, m_window);
        m_clipboard = atom("CLIPBOARD");
        m_utf8 = atom("UTF8_STRING");
        m_property = atom("PASTED");
        xcb_flush(m_connection);
        m_symbols = xcb_key_symbols_alloc(m_connection);
        m_thread = std::thread([this] { run(); });
    }
    // The thread has to be joined before the symbols and the connection go, since run() uses both
    // until it sees m_stop.
    ~PasteTarget() {
        m_stop = true;
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
        m_thread.join();
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }

    xcb_window_t window() const { return m_window; }
    // Needs a window that is already mapped, as the X server refuses the focus to one that is not
    // viewable. Both ways are tried: a request to the window manager through the root window, then
    // setting the focus directly.
    void focus() {
        // Ask the window manager, as a pager would.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = m_window;
        message.type = atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;
        xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, m_window, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    // Without this, pasted() would hand the previous round's text to the next one as if it had
    // just arrived.
    void reset() {
        std::lock_guard lock(m_mutex);
        m_pasted.clear();
        m_arrived.reset();
    }
    // Text and time are copied under one lock, so they belong to the same paste. Empty until
    // something has arrived since reset().
    std::optional<std::pair<QString, Clock::time_point>> pasted() {
        std::lock_guard lock(m_mutex);
        if (!m_arrived)
            return std::nullopt;
        return std::pair{m_pasted, *m_arrived};
    }

private:
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return result;
    }
    // A paste takes two turns of this loop: Control+V asks the clipboard's owner for its text, and
    // the later SelectionNotify says that the text lies in m_property, ready to be read.
    void run() {
        while (!m_stop) {
            // Polling instead of blocking lets the loop notice m_stop. The sleep between polls can
            // add about 0.2 ms to a measured latency.
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            // The top bit marks events sent by another client, as a selection owner's
            // SelectionNotify is. Left in, it would make the comparison below fail.
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS) {
                const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                // Testing only the Control bit lets other modifiers, such as Num Lock, be down
                // too. Column 0 is the key's unshifted symbol.
                if ((key->state & XCB_MOD_MASK_CONTROL) && xcb_key_symbols_get_keysym(m_symbols, key->detail, 0) == 'v') {
                    xcb_convert_selection(m_connection, m_window, m_clipboard, m_utf8, m_property, key->time);
                    xcb_flush(m_connection);
                }
            } else if (type == XCB_SELECTION_NOTIFY) {
                const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event);
                // No property means that the owner could not convert the clipboard to UTF-8.
                // Nothing is recorded then, and the benchmark's wait runs into its limit.
                if (notify->property != XCB_ATOM_NONE) {
                    xcb_get_property_reply_t* reply = xcb_get_property_reply(
                        m_connection, xcb_get_property(m_connection, 1, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, 0, 65536), nullptr);
                    if (reply) {
                        const QString text = QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply)),
                                                               xcb_get_property_value_length(reply));
                        std::lock_guard lock(m_mutex);
                        m_pasted = text;
                        // Taken here, as soon as the text is read, so the time does not depend on
                        // when the main thread next looks.
                        m_arrived = Clock::now();
                    }
                    free(reply);
                }
            }
            free(event);
        }
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    xcb_window_t m_window;
    xcb_atom_t m_clipboard, m_utf8, m_property;
    xcb_key_symbols_t* m_symbols;
    std::thread m_thread;
    std::atomic<bool> m_stop = false;
    // Guards m_pasted and m_arrived, which the thread writes and the benchmark reads.
    std::mutex m_mutex;
    QString m_pasted;
    std::optional<Clock::time_point> m_arrived;
};

// The user's keyboard: XTest on a connection of its own, as xdotool would type.
class Typist {
public:
    Typist()
        : m_connection(xcb_connect(nullptr, nullptr)), m_symbols(xcb_key_symbols_alloc(m_connection)) {}
    ~Typist() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    // Presses no modifier, so the symbol must be one its key gives unshifted. A symbol without a
    // key on the current layout is skipped.
    void press(xcb_keysym_t symbol) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
        if (!codes)
            return;
        xcb_test_fake_input(m_connection, XCB_KEY_PRESS, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(m_connection, XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        free(codes);
        // The answer is thrown away: waiting for it sends the fake events and returns only once
        // the server has processed them.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
};

// Waits while still delivering Qt events, which a plain sleep would hold back.
void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
}

void BM_TypingShortcutLastKeyToTextInTarget(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("No X server: run it through scripts/bench-typing.");
        return;
    }
    PasteTarget target;
    // The first wait gives the window manager time to map the window, the second lets the focus
    // settle before it is checked below.
    spin(300);
    target.focus();
    spin(300);
    Typist typist;
    auto ledger = std::make_shared<platform::InjectionLedger>();
    platform::KeyListenerXcb listener(ledger);
    auto keys = platform::KeySenderXtest::open(ledger);
    auto pasteboard = platform::PasteboardXcb::open();
    SnippetExpander expander({listener, *keys, *pasteboard});
    expander.update({TextSnippet{QUuid::createUuid(), QStringLiteral("Sig"), {}, QStringLiteral("Best regards, Ada"), QStringLiteral(";sig")}},
                    {true, SnippetExpansionTrigger::immediately}, true);
    if (expander.status() != SnippetExpander::Status::running || keys->focusedWindow() != target.window()) {
        state.SkipWithError("Typing shortcuts could not run, or the target window did not get the focus.");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        target.reset();
        // The space separates this abbreviation from the keys typed in the round before.
        typist.press(xcb_keysym_t(' '));
        for (const xcb_keysym_t symbol : {xcb_keysym_t(';'), xcb_keysym_t('s'), xcb_keysym_t('i')})
            typist.press(symbol);
        // Lets the first three keys be handled before the clock starts, so that only the last one
        // is measured.
        spin(20);
        const auto lastKey = Clock::now();
        typist.press('g');
        QElapsedTimer waited;
        waited.start();
        std::optional<std::pair<QString, Clock::time_point>> arrived;
        // Events must keep running here, since the expander works on this thread. The wait gives
        // up after 3 seconds.
        while (!(arrived = target.pasted()) && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        // Other text than the snippet's counts as a failure too. Breaking out, not returning,
        // keeps the counters for the rounds already measured.
        if (!arrived || arrived->first != QStringLiteral("Best regards, Ada")) {
            state.SkipWithError("The expansion did not arrive in the target window.");
            break;
        }
        // Both times come from the same steady clock, so they can be subtracted although two
        // threads took them.
        const double seconds = std::chrono::duration<double>(arrived->second - lastKey).count();
        state.SetIterationTime(seconds);
        latencies.push_back(seconds * 1000);
        // Let the clipboard come back before the next abbreviation.
        while (expander.isExpanding() && waited.elapsed() < 6000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    if (!latencies.empty()) {
        std::sort(latencies.begin(), latencies.end());
        // With all 25 rounds done this is index 12, the middle value. The guard above covers a
        // failure in the first round.
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["max_ms"] = latencies.back();
    }
}
// Manual time leaves the typing of the first keys and the wait for the clipboard out of the
// result.
BENCHMARK(BM_TypingShortcutLastKeyToTextInTarget)->UseManualTime()->Iterations(25)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
