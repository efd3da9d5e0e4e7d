/*
 * Flushes the output buffer of Qt's own xcb connection without waiting for any reply, when there
 * is such a connection.
 */
#include "platform/x11/PendingRequests.h"

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace talvorn::platform {

void sendPendingWindowRequests() {
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr)
        xcb_flush(connection);
}

} // namespace talvorn::platform
