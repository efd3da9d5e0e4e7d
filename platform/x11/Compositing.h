#pragma once

#include <QByteArray>

namespace talvorn::platform {

// Whether a compositing manager runs on the application's X screen (someone owns _NET_WM_CM_S<n>):
// without one a translucent window shows black where it should be see-through. False off X11.
// Needs a QGuiApplication; main thread only; one round trip to the X server.
bool compositorRunning();

// The selection a compositing manager owns on Qt's X screen: "_NET_WM_CM_S" and the screen's number.
QByteArray compositorSelectionName();

} // namespace talvorn::platform
