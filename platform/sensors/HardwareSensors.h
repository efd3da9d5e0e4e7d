#pragma once

namespace talvorn::platform {

// The machine's hardware monitors: what they let us read. Any thread.
class HardwareSensors {
public:
    virtual ~HardwareSensors() = default;

    // Whether at least one fan's speed can be read; without one there is no fan to show or control.
    virtual bool hasReadableFans() const = 0;
};

} // namespace talvorn::platform
