#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// The kernel's display backlights, as the island reads and steps the built-in panel's brightness.
// Main thread, but for level() and setLevel(), which block briefly and may be called from any thread.
class Backlight {
public:
    // Destroying it stops the watch.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~Backlight() = default;

    // The built-in panel's backlight by its kernel name ("intel_backlight"); none on a machine without
    // one (a desktop, a virtual machine).
    virtual std::optional<QString> builtIn() const = 0;
    // Its brightness now, 0 to 1.
    virtual std::expected<double, PlatformError> level(const QString& name) const = 0;
    // Sets it, 0 to 1, as the session's user may (through the login manager, no root needed).
    virtual std::expected<void, PlatformError> setLevel(const QString& name, double level) = 0;
    // Whether the desktop sets the panel's brightness from its light sensor by itself; none where it
    // can't be read.
    virtual std::optional<bool> automaticBrightness() const = 0;
    // Calls `changed` with a backlight's name on the main thread each time the kernel tells of a new
    // brightness for it (a key, a program, the desktop's dimming). Null where changes can't be heard.
    virtual std::unique_ptr<Watch> watch(std::function<void(const QString& name)> changed) = 0;
};

} // namespace talvorn::platform
