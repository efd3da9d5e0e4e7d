#include "platform/x11/DisplaySession.h"

#include "platform/x11/XcbConnection.h"

#include <QGuiApplication>

namespace talvorn::platform {

DisplaySession::Kind DisplaySession::decide(const Inputs& inputs) {
    // Any sign of a compositor wins over $DISPLAY, which under Wayland names XWayland. A session
    // started with startx says "tty" here, so only "wayland" counts.
    if (!inputs.waylandDisplay.isEmpty() ||
        inputs.xdgSessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0 ||
        inputs.qtPlatformName.startsWith(QLatin1String("wayland")))
        return Kind::wayland;
    if (!inputs.display.isEmpty() && inputs.qtPlatformName == QLatin1String("xcb"))
        return Kind::x11;
    return Kind::none;
}

bool DisplaySession::reachable(const QString& display) {
    return XcbConnection::open(display).has_value();
}

DisplaySession::Inputs DisplaySession::current() {
    return Inputs{
        .display = qEnvironmentVariable("DISPLAY"),
        .waylandDisplay = qEnvironmentVariable("WAYLAND_DISPLAY"),
        .xdgSessionType = qEnvironmentVariable("XDG_SESSION_TYPE"),
        .qtPlatformName = QGuiApplication::platformName(),
    };
}

} // namespace talvorn::platform
