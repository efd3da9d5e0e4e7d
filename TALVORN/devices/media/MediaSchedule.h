#pragma once

#include <QDateTime>
#include <functional>

namespace talvorn {

// The media feature's clock: the wall time of readings and the waits between looks. Tests give a
// virtual one.
struct MediaSchedule {
    // Runs `action` on the main thread after `milliseconds`, unless the returned cancel ran first.
    using After = std::function<std::function<void()>(int milliseconds, std::function<void()> action)>;

    std::function<QDateTime()> now;
    After after;

    // The wall clock and monotonic single-shot timers on qApp.
    static MediaSchedule system();
};

} // namespace talvorn
