#pragma once

namespace talvorn::platform {

// Hands the X server every request Qt's connection still holds (a window's map among them) now, rather
// than when the event loop next waits. Needs a QGuiApplication; main thread only; nothing off X11.
void sendPendingWindowRequests();

} // namespace talvorn::platform
