#pragma once

#include "TALVORN/power/keepawake/KeepAwakeCondition.h"
#include "TALVORN/power/keepawake/KeepAwakeWatchFailure.h"

#include <QString>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// How the session controller follows one condition. Main thread; answers come on the main thread,
// never from within the call that asked. The order is `start`, then `waitForEnd` once after a
// successful start; `cancel` may come at any time, more than once, and after it no answer comes.
class KeepAwakeConditionWatching {
public:
    using Started = std::function<void(std::expected<void, KeepAwakeWatchFailure>)>;
    // The text says why the target ended; none when there is nothing to say.
    using Ended = std::function<void(std::expected<std::optional<QString>, KeepAwakeWatchFailure>)>;

    virtual ~KeepAwakeConditionWatching() = default;

    // Answers once the target is tracked, or why it cannot be.
    virtual void start(const KeepAwakeCondition& condition, Started started) = 0;
    // Answers once the target has ended.
    virtual void waitForEnd(Ended ended) = 0;
    virtual void cancel() = 0;
};

} // namespace talvorn
