/*
 * Holds an X connection of its own and drives top-level windows over it with raw xcb requests.
 * open() returns the window id that the other methods take, and takeCloseRequests() must come
 * before askedToClose() can expect a close message. Requests wait in xcb's buffer, so the methods
 * that change a window end with a flush; they don't wait for the window manager to act, which is
 * left to the caller.
 */
#pragma once

#include "tests/support/TestSupport.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace talvorn::testing {

// Another X client with top-level windows that openbox manages, as a second application would.
class ClientWindows final {
public:
    ClientWindows()
        : m_connection(xcb_connect(xDisplay()->toLocal8Bit().constData(), nullptr))
        , m_screen(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data) {}
    ~ClientWindows() {
        for (const xcb_window_t window : m_windows)
            xcb_destroy_window(m_connection, window);
        // Disconnecting doesn't send what is still buffered, so the destroy requests need this
        // flush.
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }

    xcb_atom_t atom(const char* name) const {
        // A round trip to the server. The 0 lets it create a name it doesn't know yet, so
        // XCB_ATOM_NONE comes back only when the request itself failed.
        auto* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return value;
    }

    // A mapped window with a title; `increments` sets WM_NORMAL_HINTS resize steps.
    xcb_window_t open(const QByteArray& title, QRect geometry, QSize increments = {}) {
        const xcb_window_t window = xcb_generate_id(m_connection);
        const uint32_t values[] = {m_screen->white_pixel};
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_screen->root, int16_t(geometry.x()),
                          int16_t(geometry.y()), uint16_t(geometry.width()), uint16_t(geometry.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_NAME"), atom("UTF8_STRING"),
                            8, uint32_t(title.size()), title.constData());
        // WM_CLASS is two strings, each with its closing null: 11 + 1 and 7 + 1 bytes make the 20.
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 20,
                            "talvorntest\0Talvorn\0");
        // A user-specified position, so openbox places the window where it was asked.
        uint32_t hints[18] = {};
        hints[0] = 1 | 2; // USPosition | USSize
        // A default QSize is -1 by -1 and so not valid, which leaves the steps out. With 10 by 20
        // the flags become 3 + 320 = 323, and the base size stays 0, so the steps count from zero.
        if (increments.isValid()) {
            hints[0] |= 64 | 256; // PResizeInc | PBaseSize
            hints[9] = uint32_t(increments.width());
            hints[10] = uint32_t(increments.height());
        }
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
        // Mapped last, so the title, class and hints are already set when the window manager takes
        // the window over.
        xcb_map_window(m_connection, window);
        xcb_flush(m_connection);
        m_windows.push_back(window);
        return window;
    }

    void maximize(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = atom("_NET_WM_STATE");
        // 1 adds the states named in the next two fields; the 1 in the fourth field says that an
        // application asks.
        event.data.data32[0] = 1;
        event.data.data32[1] = atom("_NET_WM_STATE_MAXIMIZED_VERT");
        event.data.data32[2] = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        event.data.data32[3] = 1;
        xcb_send_event(m_connection, 0, m_screen->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(m_connection);
    }

    // The window takes part in WM_DELETE_WINDOW, as toolkit windows do.
    void takeCloseRequests(xcb_window_t window) {
        const xcb_atom_t remove = atom("WM_DELETE_WINDOW");
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, atom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1,
                            &remove);
        xcb_flush(m_connection);
    }

    // Whether the window manager has asked this client to close `window` since the last call.
    bool askedToClose(xcb_window_t window) {
        const xcb_atom_t remove = atom("WM_DELETE_WINDOW");
        bool asked = false;
        // Empties the queue without blocking, so events for other windows are used up as well.
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            // The top bit marks an event sent by another client, as a window manager's close
            // request is; the mask drops it before the comparison.
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                asked = asked || (message->window == window && message->data.data32[0] == remove);
            }
            std::free(event);
        }
        return asked;
    }

private:
    xcb_connection_t* m_connection;
    // Points into the setup data that the connection owns: not freed here, and valid only until
    // the disconnect.
    xcb_screen_t* m_screen;
    std::vector<xcb_window_t> m_windows;
};

} // namespace talvorn::testing
