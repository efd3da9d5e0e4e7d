#pragma once

#include "TALVORN/files/imagetools/ImageToolError.h"
#include "TALVORN/files/output/ArchiveError.h"
#include "TALVORN/files/output/ArchiveRecords.h"

#include <functional>
#include <variant>

namespace talvorn {

// What an image tool job ends with when it does not succeed: one of the image tool's own failures, one
// of the output layer's (a source that moved, a destination name taken, output left behind), or the
// job's cancellation in either form.
struct ImageToolFailure {
    std::variant<ImageToolError, ArchiveError> error;
    QString message;

    ImageToolFailure(ImageToolError e) // NOLINT(google-explicit-constructor): a failure of either kind is one
        : error(e)
        , message(e.message)
    {
    }
    ImageToolFailure(ArchiveError e) // NOLINT(google-explicit-constructor)
        : error(e)
        , message(e.message)
    {
    }

    bool isCancellation() const
    {
        if (const auto* image = imageError())
            return image->isCancellation();
        return archiveError()->isCancellation();
    }
    const ImageToolError* imageError() const { return std::get_if<ImageToolError>(&error); }
    const ArchiveError* archiveError() const { return std::get_if<ArchiveError>(&error); }
    bool is(ImageToolError::Kind kind) const { return imageError() && imageError()->kind == kind; }
};

// Receives a running image job's reports on the engine's thread; it must not block.
using ImageToolProgress = std::function<void(const ArchiveProgress&)>;

} // namespace talvorn
