#pragma once

#include <functional>

namespace talvorn::platform {

// Tells when the set of mounted file systems changed. A burst of changes (a disk with several
// partitions, a container starting) is told once, after it settled. Main thread.
class MountChanges {
public:
    virtual ~MountChanges() = default;
    // Replaces the handler; called on the main thread.
    virtual void setOnChange(std::function<void()> handler) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
};

} // namespace talvorn::platform
