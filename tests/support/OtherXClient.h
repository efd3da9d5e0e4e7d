#pragma once

#include <QString>
#include <QtGlobal>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace talvorn::testing {

// Another X client, as a raw connection of the test: it grabs keys for itself, as a desktop or another
// program would, and plays the user's keys through XTest.
class OtherXClient final {
public:
    // X's error code for a key another client holds.
    static constexpr int badAccess = 10;

    // An empty display means the one `make test` started (xDisplay()).
    explicit OtherXClient(const QString& display = {});
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;

    // The key code of `keysym` on the server's current keyboard (as of this client's connection), 0 for
    // none.
    xcb_keycode_t keycode(xcb_keysym_t keysym) const;
    // The X error code of grabbing the key under `modifiers`, 0 when this client took it.
    int grab(xcb_keysym_t keysym, quint16 modifiers);
    void ungrab(xcb_keysym_t keysym, quint16 modifiers);
    // The X error code of grabbing a key code, 0 when it was free (and it is given back at once).
    int probe(xcb_keycode_t keycode, quint16 modifiers);
    void key(xcb_keysym_t keysym, bool press) { rawKey(keycode(keysym), press); }
    void rawKey(xcb_keycode_t keycode, bool press);
    // Returns once the server has handled every request sent so far.
    void sync();

    xcb_connection_t* connection() const { return m_connection; }

private:
    xcb_connection_t* m_connection;
    xcb_key_symbols_t* m_symbols;
    xcb_window_t m_root;
};

} // namespace talvorn::testing
