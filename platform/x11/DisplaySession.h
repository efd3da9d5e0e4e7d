#pragma once

#include <QString>

namespace talvorn::platform {

// Which kind of graphical session TALVORN runs in, which decides whether the X11 backends may watch
// other applications' windows and grab keys.
class DisplaySession final {
public:
    enum class Kind {
        // An X server runs the session: the X11 backends work.
        x11,
        // A Wayland compositor runs the session. An XWayland $DISPLAY may answer, but its root sees only
        // X clients and its grabs get only the keys of X clients' windows: watching it would look like
        // working and not be.
        wayland,
        // No graphical session TALVORN can reach (a console, Qt on offscreen).
        none,
    };

    struct Inputs {
        QString display;        // $DISPLAY
        QString waylandDisplay; // $WAYLAND_DISPLAY
        QString xdgSessionType; // $XDG_SESSION_TYPE
        QString qtPlatformName; // QGuiApplication::platformName()
    };

    static Kind decide(const Inputs& inputs);
    // Whether an X server answers on `display` ($DISPLAY when empty). Qt's application object aborts
    // the process when the display it is given does not answer, so this is asked before one exists.
    static bool reachable(const QString& display);
    // The inputs of this process. Needs a QGuiApplication for the platform's name.
    static Inputs current();
};

} // namespace talvorn::platform
