#pragma once

namespace talvorn::platform {

// Whether a compositing manager runs on the application's X screen (someone owns _NET_WM_CM_S<n>):
// without one a translucent window shows black where it should be see-through. False off X11.
// Needs a QGuiApplication; main thread only; one round trip to the X server.
bool compositorRunning();

} // namespace talvorn::platform
