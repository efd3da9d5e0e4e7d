#pragma once

#include "platform/input/GlobalInput.h"

namespace talvorn::platform {

// Where the session offers no global input (no X server, Wayland): watches nothing and says so.
class GlobalInputUnsupported final : public GlobalInput {
public:
    bool canMonitor() const override { return false; }
    std::expected<std::unique_ptr<InputMonitor>, PlatformError> monitor(InputEventMask, Handler) override {
        return std::unexpected(PlatformError{
            QStringLiteral("This desktop session does not let TALVORN watch the pointer and keyboard.")});
    }
    QPointF pointerLocation() const override { return {}; }
    bool isMouseButtonPressed() const override { return false; }
    InputModifiers modifiers() const override { return {}; }
};

} // namespace talvorn::platform
