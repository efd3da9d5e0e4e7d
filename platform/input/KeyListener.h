#pragma once

#include "platform/PlatformError.h"
#include "platform/input/ObservedKey.h"

#include <QString>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// The keys the user types in any application, for typing shortcuts and emoji typing.
//
// Privacy: keys are read only while at least one Listening handle exists; the backend reads nothing
// and holds no connection otherwise. Keys typed while another client holds the keyboard (a lock
// screen, a password prompt that grabs the keyboard) are never seen. Observed keys are handed to the
// handler and forgotten; nothing here logs or stores them.
class KeyListener {
public:
    // An owned registration: destroying it stops delivery to its handler (and listening altogether
    // when it was the last). Must not be destroyed from within its own handler.
    class Listening {
    public:
        virtual ~Listening() = default;
    };

    // Runs on the listener's own thread, one key at a time, in typing order. Must be quick and must
    // not block: post to the main thread for anything more.
    using Handler = std::function<void(const ObservedKey& key)>;

    virtual ~KeyListener() = default;

    // A sentence saying why typed keys cannot be read in this session; empty when they can.
    virtual QString unsupportedReason() const = 0;

    // Starts delivering keys to `handler`. Returns once the listener reads keys, or fails with a
    // sentence when it cannot (no X server, no XInput 2, a Wayland session).
    virtual std::expected<std::unique_ptr<Listening>, PlatformError> listen(Handler handler) = 0;

    // While on, Return, keypad Enter, Tab, Up, Down and Escape pressed without Control, Alt or Super
    // are taken from the focused application and delivered with `captured` set. Any thread, the
    // listener's own included. Switched off with the last Listening handle.
    virtual void captureNavigationKeys(bool on) = 0;
};

} // namespace talvorn::platform
