#pragma once

#include <functional>

namespace quorvel {

// The system's announcements of sleep and wake. Before a sleep the handler is given an acknowledgement to
// call once it has handed everything back; the sleep waits for it (within the system's own limit).
class SleepWakeEvents {
public:
    enum class Kind { willSleep, poweredOn };
    using Handler = std::function<void(Kind, std::function<void()> acknowledge)>;

    virtual ~SleepWakeEvents() = default;
    // False when the announcements cannot be received.
    virtual bool start(Handler handler) = 0;
};

} // namespace quorvel
