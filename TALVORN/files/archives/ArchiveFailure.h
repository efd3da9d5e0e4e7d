#pragma once

#include "TALVORN/files/archives/OtherArchiveError.h"
#include "TALVORN/files/output/ArchiveError.h"

#include <variant>

namespace talvorn {

// What an operation on archives of other formats ends with: one of the output layer's failures, one
// of libarchive's, or the job's cancellation (an `ArchiveError` that `isCancellation()`).
struct ArchiveFailure {
    std::variant<ArchiveError, OtherArchiveError> error;
    QString message;

    ArchiveFailure(ArchiveError e) // NOLINT(google-explicit-constructor): a failure of either kind is one
        : error(e)
        , message(e.message)
    {
    }
    ArchiveFailure(OtherArchiveError e) // NOLINT(google-explicit-constructor)
        : error(e)
        , message(e.message)
    {
    }

    bool isCancellation() const
    {
        const auto* archive = std::get_if<ArchiveError>(&error);
        return archive && archive->isCancellation();
    }
    const ArchiveError* archiveError() const { return std::get_if<ArchiveError>(&error); }
    const OtherArchiveError* otherError() const { return std::get_if<OtherArchiveError>(&error); }
};

} // namespace talvorn
