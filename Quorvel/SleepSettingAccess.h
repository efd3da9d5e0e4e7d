#pragma once

#include <functional>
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

// The system-wide lid-sleep setting the sleep guard changes. Both calls answer through `done` on the
// helper's thread, once, within a bounded time; an answer may come before the call returns (a change
// that needs no system call), so a caller must not rely on either. A call never blocks the thread while
// the system is asked: charge enforcement and fan regulation share it. One write at a time.
class SleepSettingAccess {
public:
    virtual ~SleepSettingAccess() = default;
    // The state now, or nothing when it cannot be read.
    virtual void read(std::function<void(std::optional<SleepSettingState>)> done) = 0;
    // Takes (true) or gives up (false) the helper's own lock; true when the system accepted the change.
    virtual void write(bool sleepDisabled, std::function<void(bool accepted)> done) = 0;
};

} // namespace quorvel
