#pragma once

#include "platform/instances/WindowActivation.h"

namespace talvorn::platform {

// Where windows are not X11 windows: nothing can be asked of the window manager; the window stays
// where Qt put it.
class WindowActivationUnsupported final : public WindowActivation {
public:
    std::expected<void, PlatformError> bringForward(quint64, const QString&) override {
        return std::unexpected(PlatformError{QStringLiteral(
            "Bringing a window forward for a later launch is not supported in this session.")});
    }
};

} // namespace talvorn::platform
