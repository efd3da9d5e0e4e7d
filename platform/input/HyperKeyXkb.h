#pragma once

#include "platform/input/HyperKey.h"

#include <QString>
#include <memory>

namespace talvorn::platform {

// The hyper key through XKB on a connection of its own: the key named CAPS gets one level with the
// symbol Hyper_L and an explicit SetMods action of Shift, Control and the real modifiers behind Alt and
// Super, and leaves the modifier map. Keyboard map changes are watched on the same connection.
class HyperKeyXkb final : public HyperKey {
public:
    // An empty display name means $DISPLAY. Without a server or XKB every call fails with a sentence.
    explicit HyperKeyXkb(const QString& display = {});
    ~HyperKeyXkb() override;

    std::expected<KeyDefinition, PlatformError> capsDefinition() const override;
    std::expected<bool, PlatformError> hyperInForce() const override;
    std::expected<void, PlatformError> makeHyper() override;
    std::expected<void, PlatformError> restore(const KeyDefinition& definition) override;
    void onKeymapChanged(std::function<void()> handler) override;

private:
    struct Session;
    std::unique_ptr<Session> m_session;
};

} // namespace talvorn::platform
