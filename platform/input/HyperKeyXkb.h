#pragma once

#include "platform/input/HyperKey.h"

#include <QString>
#include <memory>

struct _XDisplay;

namespace talvorn::platform {

// The hyper key through XKB on a connection of its own: the key named CAPS gets one level with the
// symbol Hyper_L and an explicit SetMods action of Shift, Control and the real modifiers behind Alt and
// Super, and leaves the modifier map. Keyboard map changes are watched on the same connection.
class HyperKeyXkb final : public HyperKey {
public:
    // The display opened with XKB's keyboard events chosen: on any thread, since it is mostly waiting for
    // the server's answers. The watch on it is made with the key, on the thread of the event loop.
    class Connection {
    public:
        // An empty display name means $DISPLAY. Empty without a server or XKB.
        static Connection open(const QString& display = {});

    private:
        friend class HyperKeyXkb;
        Connection() : m_display(nullptr, nullptr) {}
        std::unique_ptr<_XDisplay, int (*)(_XDisplay*)> m_display;
        int m_eventBase = 0;
    };

    // Without a server or XKB every call fails with a sentence.
    explicit HyperKeyXkb(Connection connection);
    explicit HyperKeyXkb(const QString& display = {}) : HyperKeyXkb(Connection::open(display)) {}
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
