#pragma once

#include "TALVORN/power/keepawake/KeepAwakeConditionWatching.h"
#include "TALVORN/power/keepawake/KeepAwakeTask.h"

#include <chrono>
#include <memory>
#include <optional>

namespace talvorn {

// What one pending or active session holds besides its record: the deadline of a session that runs
// for a number of seconds (on the continuous clock), the watcher of its condition and the work that
// follows the watcher. Main thread; cancelled when it goes.
struct KeepAwakeSessionResources {
    std::optional<std::chrono::nanoseconds> durationDeadline;
    std::shared_ptr<KeepAwakeConditionWatching> watcher;
    std::shared_ptr<KeepAwakeTask> task;

    KeepAwakeSessionResources() = default;
    KeepAwakeSessionResources(const KeepAwakeSessionResources&) = delete;
    KeepAwakeSessionResources& operator=(const KeepAwakeSessionResources&) = delete;
    ~KeepAwakeSessionResources() { cancel(); }

    // Cancels and forgets the task, and cancels the watcher (which stays). Harmless when repeated.
    void cancel() {
        if (task) {
            task->cancel();
            task.reset();
        }
        if (watcher)
            watcher->cancel();
    }
};

} // namespace talvorn
