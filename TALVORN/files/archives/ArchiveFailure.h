#pragma once

#include "TALVORN/files/archives/OtherArchiveError.h"
#include "TALVORN/output/ArchiveError.h"
#include "TALVORN/output/FileToolFailure.h"

namespace talvorn {

// What an operation on archives of other formats ends with: one of the output layer's failures, one
// of libarchive's, or the job's cancellation (an `ArchiveError` that `isCancellation()`).
struct ArchiveFailure : FileToolFailure<OtherArchiveError> {
    using FileToolFailure::FileToolFailure;

    const OtherArchiveError* otherError() const { return ownError(); }
};

} // namespace talvorn
