#pragma once

#include "platform/input/HyperKey.h"

#include <optional>

namespace talvorn::platform {

// A keyboard map of one Caps Lock key: makeHyper() and restore() change it as the server would, and a
// test replaces it (as a desktop reloading its map does) with reload(), which calls the handler.
class FakeHyperKey final : public HyperKey {
public:
    std::expected<KeyDefinition, PlatformError> capsDefinition() const override {
        if (m_unreadable)
            return std::unexpected(PlatformError{QStringLiteral("The keyboard map couldn't be read, so Caps Lock stays as it is.")});
        return m_caps;
    }
    std::expected<bool, PlatformError> hyperInForce() const override {
        if (m_unreadable)
            return std::unexpected(PlatformError{QStringLiteral("The keyboard map couldn't be read, so Caps Lock stays as it is.")});
        return m_hyper;
    }
    std::expected<void, PlatformError> makeHyper() override {
        ++makeHyperCalls;
        if (m_refusing)
            return std::unexpected(PlatformError{QStringLiteral("Caps Lock couldn't be remapped.")});
        m_hyper = true;
        m_caps = hyperDefinition();
        return {};
    }
    std::expected<void, PlatformError> restore(const KeyDefinition& definition) override {
        ++restoreCalls;
        if (m_refusing)
            return std::unexpected(PlatformError{QStringLiteral("Caps Lock couldn't be put back as it was.")});
        m_caps = definition;
        m_hyper = false;
        return {};
    }
    void onKeymapChanged(std::function<void()> handler) override { m_handler = std::move(handler); }

    // The desktop loads a fresh map whose Caps Lock key is `caps`.
    void reload(const KeyDefinition& caps) {
        m_caps = caps;
        m_hyper = false;
        if (m_handler)
            m_handler();
    }
    void setUnreadable(bool unreadable) { m_unreadable = unreadable; }
    void setRefusing(bool refusing) { m_refusing = refusing; }
    const KeyDefinition& caps() const { return m_caps; }
    bool hyper() const { return m_hyper; }

    static KeyDefinition hyperDefinition() {
        KeyDefinition hyper;
        hyper.keyName = QStringLiteral("CAPS");
        hyper.types = {QStringLiteral("ONE_LEVEL")};
        hyper.symbols = {0xffed};
        hyper.actions = {KeyDefinition::Action{1, 1, 0x4d, 0x4d, 0, 0, 0, 0}};
        hyper.explicitComponents = 0x11;
        return hyper;
    }

    int makeHyperCalls = 0;
    int restoreCalls = 0;

private:
    KeyDefinition m_caps = KeyDefinition::standardCapsLock();
    bool m_hyper = false;
    bool m_unreadable = false;
    bool m_refusing = false;
    std::function<void()> m_handler;
};

} // namespace talvorn::platform
