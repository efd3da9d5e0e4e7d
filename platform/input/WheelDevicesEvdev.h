#pragma once

#include "platform/input/WheelDevices.h"

namespace talvorn::platform {

// The kernel's input devices: every mouse with a wheel under /dev/input is grabbed (EVIOCGRAB) and
// copied with uinput through libevdev. One thread reads all of them; a second lets go of every mouse
// when the first stops answering, so a stalled reader never leaves the pointer dead.
class WheelDevicesEvdev final : public WheelDevices {
public:
    // The name every copy starts with, so that a copy is never taken over itself.
    static inline const QString copyNamePrefix = QStringLiteral("TALVORN mouse scrolling");

    std::optional<QString> accessProblem() const override;
    std::expected<std::unique_ptr<Filtering>, PlatformError> filter(Handlers handlers) override;
};

} // namespace talvorn::platform
