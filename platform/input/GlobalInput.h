#pragma once

#include "platform/PlatformError.h"

#include <QPointF>
#include <QtGlobal>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// The modifier keys that window shortcuts and edge snapping read, as bits. Caps Lock, Num Lock and
// every other modifier are never reported.
struct InputModifiers {
    enum Member : quint8 {
        shift = 1,
        control = 2,
        alt = 4,
        super = 8,
    };
    quint8 bits = 0;

    constexpr bool contains(Member member) const { return (bits & member) == member; }
    friend bool operator==(const InputModifiers&, const InputModifiers&) = default;
};

// One pointer or keyboard event of the session, whichever window it went to. Observed only: nothing
// is blocked or changed. A key press carries whether it was Escape and nothing else about the key, so
// no key code of another application ever reaches the application.
struct InputEvent {
    enum class Kind : quint8 {
        leftMouseDown,
        leftMouseUp,
        leftMouseDragged,
        rightMouseDown,
        mouseMoved,
        keyDown,
        modifiersChanged,
        // One of the right-hand modifier keys went down or up (modifierKey, keyPressed): the key
        // itself, whatever its left-hand twin does meanwhile.
        sideModifierChanged,
        // A button other than the left, the right and the wheel's went down or up (button).
        otherMouseDown,
        otherMouseUp,
        // One step of a wheel or a touchpad's scrolling, in any direction (X buttons 4 to 7).
        scrollWheel,
    };
    // The physical right-hand modifier keys, by position on the keyboard.
    enum class ModifierKey : quint8 {
        none,
        rightSuper,
        rightAlt,
        rightControl,
    };

    Kind kind = Kind::mouseMoved;
    // Seconds on the server's clock: only differences between events mean anything.
    double timestamp = 0;
    // The modifiers held when the event happened (after it, for a change of modifiers).
    InputModifiers modifiers;
    bool isEscape = false;
    ModifierKey modifierKey = ModifierKey::none;
    bool keyPressed = false;
    // The X button number of an other-mouse event: 2 the middle button, 8 and 9 the thumb buttons.
    quint8 button = 0;
};

// Which kinds of event a monitor receives: a bit per InputEvent::Kind.
struct InputEventMask {
    quint32 bits = 0;

    static constexpr InputEventMask of(std::initializer_list<InputEvent::Kind> kinds) {
        InputEventMask mask;
        for (InputEvent::Kind kind : kinds)
            mask.bits |= 1u << static_cast<quint32>(kind);
        return mask;
    }
    constexpr bool contains(InputEvent::Kind kind) const { return bits & (1u << static_cast<quint32>(kind)); }
};

// An installed monitor; destroying it stops the delivery.
class InputMonitor {
public:
    virtual ~InputMonitor() = default;
};

// The session's pointer and keyboard as other applications see them: global monitors of events
// (like the desktop's own window switcher watches them), and the pointer's state right now.
// Coordinates are root-window pixels, origin at the top left of the screen area, y down.
//
// Main thread only: monitors are installed there and their handlers are called there.
class GlobalInput {
public:
    using Handler = std::function<void(const InputEvent& event)>;

    virtual ~GlobalInput() = default;

    // Whether events of other applications can be watched in this session.
    virtual bool canMonitor() const = 0;
    // Delivers the events of `mask` to `handler` until the monitor is destroyed; a sentence when the
    // session cannot watch them.
    virtual std::expected<std::unique_ptr<InputMonitor>, PlatformError> monitor(InputEventMask mask,
                                                                                Handler handler) = 0;

    virtual QPointF pointerLocation() const = 0;
    // Whether any mouse button is held down now.
    virtual bool isMouseButtonPressed() const = 0;
    virtual InputModifiers modifiers() const = 0;
};

} // namespace talvorn::platform
