#pragma once

namespace talvorn::platform {

// The machine's hardware monitors: what they let us read. Any thread.
class HardwareSensors {
public:
    virtual ~HardwareSensors() = default;

    // Whether at least one fan's speed can be read; without one there is no fan to show or control.
    virtual bool hasReadableFans() const = 0;
    // Whether Quorvel could drive the fans: 1 to 8 fans, each with a speed reading, a maximum speed and
    // a control mode. Computed once; fan control is unsupported without it.
    virtual bool canControlFans() const = 0;
};

} // namespace talvorn::platform
