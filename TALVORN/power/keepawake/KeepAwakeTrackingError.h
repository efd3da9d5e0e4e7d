#pragma once

#include <QString>

namespace talvorn {

// Why a condition can no longer be watched, with the sentence the user reads.
enum class KeepAwakeTrackingError {
    applicationUnavailable,
    invalidFile,
    fileUnavailable,
    processUnavailable,
};

QString errorDescription(KeepAwakeTrackingError error);

} // namespace talvorn
