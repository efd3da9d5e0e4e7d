#pragma once

#include <functional>

namespace talvorn {

// Asked at every cancellation point of a job: true once the job was cancelled. Empty: never cancelled.
using ArchiveCancellation = std::function<bool()>;

inline bool isCancelled(const ArchiveCancellation& cancellation)
{
    return cancellation && cancellation();
}

} // namespace talvorn
