#pragma once

#include "TALVORN/output/ArchiveError.h"

#include <QString>

#include <variant>

namespace talvorn {

// What a file tool's job ends with when it does not succeed: one of the tool's own failures (`Own`, with
// its `kind`, `message` and, where it can stand for a cancel, `isCancellation`), one of the output layer's (a source that moved, a
// destination name taken, output left behind), or the job's cancellation in either form.
template <typename Own>
struct FileToolFailure {
    std::variant<Own, ArchiveError> error;
    QString message;

    FileToolFailure(Own e) // NOLINT(google-explicit-constructor): a failure of either kind is one
        : error(e)
        , message(e.message)
    {
    }
    FileToolFailure(ArchiveError e) // NOLINT(google-explicit-constructor)
        : error(e)
        , message(e.message)
    {
    }

    bool isCancellation() const
    {
        if (const Own* own = ownError()) {
            if constexpr (requires { own->isCancellation(); })
                return own->isCancellation();
            return false;
        }
        return archiveError()->isCancellation();
    }
    const Own* ownError() const { return std::get_if<Own>(&error); }
    const ArchiveError* archiveError() const { return std::get_if<ArchiveError>(&error); }
    bool is(typename Own::Kind kind) const { return ownError() && ownError()->kind == kind; }
};

} // namespace talvorn
