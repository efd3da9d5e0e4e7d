#pragma once

#include "platform/PlatformError.h"

#include <QList>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// The keyboard's volume, mute and brightness keys, taken from every other program while the island
// shows their levels itself. X cannot hand a grabbed key on, so a key is held only while it is wanted.
// Main thread.
class IndicatorKeys {
public:
    enum class Key { volumeUp, volumeDown, mute, brightnessUp, brightnessDown };

    struct Press {
        Key key = Key::volumeUp;
        // Shift alone was held.
        bool shift = false;
        // Shift and Alt were held: a fine step.
        bool fine = false;
        // The held key's auto-repeat.
        bool repeat = false;
        friend bool operator==(const Press&, const Press&) = default;
    };

    // Destroying it gives the keys back.
    class Grab {
    public:
        virtual ~Grab() = default;
    };

    virtual ~IndicatorKeys() = default;

    virtual bool isSupported() const = 0;
    // Takes `keys` alone, with Shift and with Shift and Alt (whatever the lock keys) until the grab is
    // destroyed; each press reaches `pressed` on the main thread, releases go nowhere. When another
    // program holds one of them (the desktop's own volume keys), nothing is taken and the failure's
    // reason is `refused`.
    virtual std::expected<std::unique_ptr<Grab>, PlatformError> grab(const QList<Key>& keys,
                                                                     std::function<void(const Press&)> pressed) = 0;
};

} // namespace talvorn::platform
