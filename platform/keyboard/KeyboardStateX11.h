#pragma once

#include "platform/keyboard/KeyboardState.h"

#include <QString>
#include <memory>

namespace talvorn::platform {

class XcbConnection;

// Asks the X server, on a connection of its own, for the modifier state of the core keyboard.
class KeyboardStateX11 final : public KeyboardState {
public:
    // An empty display name means $DISPLAY. A server that cannot be reached makes every answer false.
    explicit KeyboardStateX11(const QString& displayName = {});
    ~KeyboardStateX11() override;

    bool isConnected() const;
    bool isShiftHeld() const override;

private:
    // Null when no X server answered.
    std::unique_ptr<XcbConnection> m_connection;
};

} // namespace talvorn::platform
