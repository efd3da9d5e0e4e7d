#pragma once

#include <cstdlib>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace talvorn::bench {

// The user's keyboard for the benchmarks that time the real program: XTest on an X connection of its
// own, as xdotool would type.
class XTestKeyboard {
public:
    XTestKeyboard()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_symbols(xcb_key_symbols_alloc(m_connection)) {}
    ~XTestKeyboard() {
        xcb_key_symbols_free(m_symbols);
        xcb_disconnect(m_connection);
    }
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    void key(xcb_keysym_t symbol, bool press) {
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, symbol);
        if (!codes)
            return;
        xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, codes[0], XCB_CURRENT_TIME,
                            XCB_NONE, 0, 0, 0);
        std::free(codes);
    }
    xcb_connection_t* connection() const { return m_connection; }
    // Returns once the server has handled every key sent so far.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

private:
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
};

} // namespace talvorn::bench
