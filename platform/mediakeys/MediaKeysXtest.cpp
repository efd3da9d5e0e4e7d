/*
 * Sends a media key by having the X server fake a press and a release of the key code its keyboard
 * map holds for the key's keysym. `open` connects and records once whether the server has XTEST.
 * `post` relies on that record, looks the code up afresh and sends the two events one after the
 * other through `Private::fake`.
 */
#include "platform/mediakeys/MediaKeysXtest.h"

#include "platform/x11/XcbConnection.h"

#include <cstdlib>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

namespace talvorn::platform {

namespace {

// The keysyms of the three keys (X11/XF86keysym.h).
constexpr xcb_keysym_t audioPlay = 0x1008FF14;
constexpr xcb_keysym_t audioPrevious = 0x1008FF16;
constexpr xcb_keysym_t audioNext = 0x1008FF17;

struct SymbolsDeleter {
    void operator()(xcb_key_symbols_t* symbols) const { xcb_key_symbols_free(symbols); }
};

} // namespace

struct MediaKeysXtest::Private {
    XcbConnection connection;
    bool hasXtest = false;

    xcb_connection_t* c() const { return connection.get(); }

    // Read at each use: a keyboard map that changed since would send the wrong key.
    xcb_keycode_t keyCode(xcb_keysym_t symbol) const {
        std::unique_ptr<xcb_key_symbols_t, SymbolsDeleter> symbols(xcb_key_symbols_alloc(c()));
        if (!symbols)
            return XCB_NO_SYMBOL;
        // The list is allocated for the caller and is null when no key carries the keysym. When
        // several keys do, the first is taken. `free` accepts the null.
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols.get(), symbol);
        const xcb_keycode_t code = codes ? codes[0] : xcb_keycode_t(XCB_NO_SYMBOL);
        std::free(codes);
        return code;
    }

    // The checked request is sent and waited for in `xcb_request_check`, so no separate flush is
    // needed and the press is dealt with before the release goes out. The error belongs to the
    // caller; after the `free` only its being null is tested.
    bool fake(uint8_t type, xcb_keycode_t code) const {
        const xcb_void_cookie_t cookie = xcb_test_fake_input_checked(c(), type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_generic_error_t* error = xcb_request_check(c(), cookie);
        std::free(error);
        return !error;
    }
};

std::unique_ptr<MediaKeysXtest> MediaKeysXtest::open(const QString& display) {
    auto connection = XcbConnection::open(display);
    if (!connection)
        return nullptr;
    auto d = std::make_unique<Private>(Private{std::move(*connection), false});
    // The reply belongs to the connection's cache and must not be freed. Without XTEST the object
    // is still made, but `canPostKeys` then answers false.
    const xcb_query_extension_reply_t* xtest = xcb_get_extension_data(d->c(), &xcb_test_id);
    d->hasXtest = xtest && xtest->present;
    return std::unique_ptr<MediaKeysXtest>(new MediaKeysXtest(std::move(d)));
}

MediaKeysXtest::MediaKeysXtest(std::unique_ptr<Private> d)
    : d(std::move(d)) {}

MediaKeysXtest::~MediaKeysXtest() = default;

bool MediaKeysXtest::canPostKeys() const {
    // `hasXtest` is fixed at `open`, while the connection can break later, so its state is asked
    // for at each call.
    return d->hasXtest && !d->connection.hasError();
}

bool MediaKeysXtest::post(Key key) {
    if (!canPostKeys())
        return false;
    const xcb_keysym_t symbol = key == Key::playPause ? audioPlay : key == Key::next ? audioNext : audioPrevious;
    const xcb_keycode_t code = d->keyCode(symbol);
    // `XCB_NO_SYMBOL` is zero, which is no real key: X key codes start at 8.
    if (code == XCB_NO_SYMBOL)
        return false;
    const bool pressed = d->fake(XCB_KEY_PRESS, code);
    // The release goes out even after a failed press, so no key is left down.
    const bool released = d->fake(XCB_KEY_RELEASE, code);
    return pressed && released;
}

} // namespace talvorn::platform
