#pragma once

#include <optional>

namespace quorvel {

// Whether the computer may sleep when its lid closes, as far as it concerns the sleep guard: `ours` while
// the helper's own lock is in force, `others` while something else keeps it awake with the lid closed
// (another program's blocking lock, or the login manager told to ignore the lid).
struct SleepSettingState {
    bool ours = false;
    bool others = false;

    bool sleepDisabled() const { return ours || others; }
};

// The system-wide lid-sleep setting the sleep guard changes. Both calls are synchronous and bounded.
class SleepSettingAccess {
public:
    virtual ~SleepSettingAccess() = default;
    // The state now, or nothing when it cannot be read.
    virtual std::optional<SleepSettingState> read() = 0;
    // Takes (true) or gives up (false) the helper's own lock; true when the system accepted the change.
    virtual bool write(bool sleepDisabled) = 0;
};

} // namespace quorvel
