#pragma once

#include <optional>

namespace talvorn::platform {

// The desktop's Do Not Disturb: whether it holds notification banners back. Main thread; a read is
// cheap (a local setting), so the island looks every two seconds.
class DoNotDisturb {
public:
    virtual ~DoNotDisturb() = default;

    // None where this desktop's setting can't be read.
    virtual std::optional<bool> isOn() const = 0;
};

} // namespace talvorn::platform
