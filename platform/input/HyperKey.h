#pragma once

#include "platform/PlatformError.h"
#include "platform/input/KeyDefinition.h"

#include <expected>
#include <functional>

namespace talvorn::platform {

// Caps Lock as a hyper key, in the X server's keyboard map: the key then holds Shift, Control, Alt and
// Super together while it is down, and is out of the Lock modifier, so every application sees the
// four modifiers on the keys pressed with it and Caps Lock never locks. Only that one key changes.
//
// Main thread. The change lasts for the X session (a new login, or the desktop loading a new keyboard
// map, brings Caps Lock back), so the caller checks hyperInForce() rather than trusting its own memory.
class HyperKey {
public:
    virtual ~HyperKey() = default;

    // What Caps Lock's key does now, as read from the live map.
    virtual std::expected<KeyDefinition, PlatformError> capsDefinition() const = 0;
    // Whether the live map has Caps Lock's key as the hyper key.
    virtual std::expected<bool, PlatformError> hyperInForce() const = 0;
    virtual std::expected<void, PlatformError> makeHyper() = 0;
    // Puts `definition` back on Caps Lock's key.
    virtual std::expected<void, PlatformError> restore(const KeyDefinition& definition) = 0;
    // Called on the main thread once a change of the keyboard map has settled (a layout switch, the
    // desktop reloading its map, setxkbmap), including the changes made here.
    virtual void onKeymapChanged(std::function<void()> handler) = 0;
};

// Where there is no X keyboard map to change.
class HyperKeyUnsupported final : public HyperKey {
public:
    std::expected<KeyDefinition, PlatformError> capsDefinition() const override { return std::unexpected(error()); }
    std::expected<bool, PlatformError> hyperInForce() const override { return false; }
    std::expected<void, PlatformError> makeHyper() override { return std::unexpected(error()); }
    std::expected<void, PlatformError> restore(const KeyDefinition&) override { return {}; }
    void onKeymapChanged(std::function<void()>) override {}

private:
    static PlatformError error() {
        return {QStringLiteral("This desktop session has no X keyboard map, so Caps Lock stays as it is.")};
    }
};

} // namespace talvorn::platform
