/*
 * Finds out whether an X selection named after the screen number has an owner: the number is taken
 * from $DISPLAY, the name is turned into an atom, and the server is asked who holds it.
 */
#include "platform/x11/Compositing.h"

#include <QGuiApplication>
#include <QByteArray>
#include <cstdlib>
#include <memory>
#include <xcb/xcb.h>

namespace talvorn::platform {

QByteArray compositorSelectionName() {
    // Qt's connection serves the default screen of $DISPLAY.
    int screen = 0;
    const QByteArray display = qgetenv("DISPLAY");
    // Only a dot after the last colon starts a screen number: ":0.1" gives 1, while "my.host:0"
    // keeps 0, because its dot belongs to the host name.
    if (const qsizetype dot = display.lastIndexOf('.'); dot > display.lastIndexOf(':'))
        screen = display.mid(dot + 1).toInt();
    return "_NET_WM_CM_S" + QByteArray::number(screen);
}

bool compositorRunning() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const QByteArray name = compositorSelectionName();
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, name.size(), name.constData()), nullptr),
        &std::free);
    if (!atom)
        return false;
    const std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr),
        &std::free);
    // XCB_WINDOW_NONE is the server's answer for a selection nobody owns.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace talvorn::platform
