#pragma once

#include "platform/PlatformError.h"
#include "platform/input/KeyModifiers.h"

#include <QString>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// One report of a mouse wheel: whole detents and the same motion in high-resolution units (120 a
// detent; a wheel without fine steps reports 120 per detent). Vertical is positive away from the user
// (up), horizontal positive to the right.
struct WheelMotion {
    static constexpr int unitsPerDetent = 120;

    int vertical = 0;
    int horizontal = 0;
    int verticalHiRes = 0;
    int horizontalHiRes = 0;

    bool isEmpty() const { return !vertical && !horizontal && !verticalHiRes && !horizontalHiRes; }
    friend bool operator==(const WheelMotion&, const WheelMotion&) = default;
};

// The session's wheel mice taken over: each is grabbed, so its reports no longer reach the desktop
// directly, and a virtual copy of it sends on everything it reports, with the wheel as a handler
// decides. Touchpads and keyboards are never taken. Reading the mice and writing their copies needs
// access the user grants once (the input devices and the virtual-input device).
class WheelDevices {
public:
    virtual ~WheelDevices() = default;

    // Why the mice can't be taken over here, as a sentence that says what is missing; nothing when
    // they can. Cheap: checked again every few seconds while something waits for access.
    virtual std::optional<QString> accessProblem() const = 0;

    // A running takeover; destroying it lets go of every mouse.
    class Filtering {
    public:
        virtual ~Filtering() = default;
        // Sends wheel motion through the copy of the mouse that scrolled last (or the first one), as if
        // that mouse had reported it. Any thread.
        virtual void post(const WheelMotion& motion) = 0;
        // How many mice are taken over now.
        virtual int mouseCount() const = 0;
    };

    struct Handlers {
        // On the reading thread, for every report with wheel motion: what the copy sends instead;
        // nothing sends no wheel motion at all (the rest of the report still goes). `held` is the
        // modifiers held at that moment. Must not block: the mouse waits for it.
        std::function<std::optional<WheelMotion>(const WheelMotion& motion, KeyModifiers held)> wheel;
        // From another thread, at most once: the takeover ended by itself (the reading stalled and the
        // mice were let go, or reading failed). The Filtering object still has to be destroyed.
        std::function<void(const PlatformError& error)> ended;
    };

    // Takes over every wheel mouse now present (and mice plugged in later). Fails with the reason when
    // access is missing or no mouse with a wheel is present.
    virtual std::expected<std::unique_ptr<Filtering>, PlatformError> filter(Handlers handlers) = 0;
};

} // namespace talvorn::platform
