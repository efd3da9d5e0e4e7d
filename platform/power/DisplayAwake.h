#pragma once

#include <memory>

namespace talvorn::platform {

// Keeps the display server's own screen saver and display power saving from blanking the screen, for
// as long as a hold lives; the server lets go by itself when this program ends, however it ends.
// Holds nest: the screen may blank again once the last one goes. Main thread only.
class DisplayAwake {
public:
    class Hold {
    public:
        virtual ~Hold() = default;
    };

    virtual ~DisplayAwake() = default;

    // Null where the display server offers no way to hold its screen saver (no X server, or one without
    // the extension): the screen is then kept on only through the desktop's own services.
    virtual std::unique_ptr<Hold> hold() = 0;
};

} // namespace talvorn::platform
