#pragma once

#include <functional>

namespace quorvel {

// Waits on the continuous clock without blocking the helper's thread: `done` runs on that thread after
// `seconds`, with false when the wait was cancelled (the helper is shutting down).
class Sleeper {
public:
    virtual ~Sleeper() = default;
    virtual void after(double seconds, std::function<void(bool completed)> done) = 0;
};

} // namespace quorvel
