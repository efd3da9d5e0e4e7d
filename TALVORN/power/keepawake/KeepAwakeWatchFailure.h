#pragma once

#include "TALVORN/power/keepawake/KeepAwakeTrackingError.h"

#include <optional>

namespace talvorn {

// Why watching a condition failed: a tracking error, or (no error) the watching was cancelled.
struct KeepAwakeWatchFailure {
    std::optional<KeepAwakeTrackingError> error;

    bool isCancellation() const { return !error.has_value(); }
    static KeepAwakeWatchFailure cancelled() { return {}; }
};

} // namespace talvorn
