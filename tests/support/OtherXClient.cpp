/*
 * Grabs keys on the root window and plays key events over a connection of its own. Grabs are
 * checked requests, so their result is known on return; ungrabs and played keys are followed by
 * sync(), so the server has handled them by then.
 */
#include "tests/support/OtherXClient.h"

#include "tests/support/TestSupport.h"

#include <cstdlib>
#include <xcb/xtest.h>

namespace talvorn::testing {

OtherXClient::OtherXClient(const QString& display)
    : m_connection(xcb_connect(
          (display.isEmpty() ? xDisplay().value_or(QString()) : display).toLocal8Bit().constData(), nullptr))
    , m_symbols(xcb_key_symbols_alloc(m_connection))
    , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root) {}

OtherXClient::~OtherXClient() {
    xcb_key_symbols_free(m_symbols);
    xcb_disconnect(m_connection);
}

xcb_keycode_t OtherXClient::keycode(xcb_keysym_t keysym) const {
    // A keysym may sit on several keys; the first is used. The list is ours to free, and null when
    // no key has the keysym.
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(m_symbols, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
}

int OtherXClient::grab(xcb_keysym_t keysym, quint16 modifiers) {
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode(keysym),
                                           XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const int code = error ? error->error_code : 0;
    std::free(error);
    return code;
}

void OtherXClient::ungrab(xcb_keysym_t keysym, quint16 modifiers) {
    xcb_ungrab_key(m_connection, keycode(keysym), m_root, modifiers);
    sync();
}

int OtherXClient::probe(xcb_keycode_t keycode, quint16 modifiers) {
    xcb_generic_error_t* error =
        xcb_request_check(m_connection, xcb_grab_key_checked(m_connection, 1, m_root, modifiers, keycode,
                                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    const int code = error ? error->error_code : 0;
    std::free(error);
    // Only a grab that succeeded is undone. X lets a client grab again what it already holds, so
    // probing a key taken with grab() would return 0 and release it.
    if (code == 0) {
        xcb_ungrab_key(m_connection, keycode, m_root, modifiers);
        sync();
    }
    return code;
}

void OtherXClient::rawKey(xcb_keycode_t keycode, bool press) {
    // XTest reads the time as a delay, and XCB_CURRENT_TIME is 0: play it at once.
    xcb_test_fake_input(m_connection, press ? XCB_KEY_PRESS : XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
    sync();
}

void OtherXClient::sync() {
    // The server handles one client's requests in order, so any reply proves that the earlier ones
    // are done. The focus itself isn't used.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}

} // namespace talvorn::testing
