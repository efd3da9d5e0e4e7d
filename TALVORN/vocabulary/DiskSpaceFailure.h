#pragma once

#include "TALVORN/vocabulary/DiskSpaceModel.h"
#include "TALVORN/vocabulary/FolderFavoritesError.h"

namespace talvorn {

// Why a disk space scan gave no result: the analyser's own error, a folder reference that could not be
// resolved, or the request was withdrawn.
struct DiskSpaceFailure {
    enum class Kind { diskSpace, folder, cancelled };
    Kind kind = Kind::cancelled;
    DiskSpaceError error = DiskSpaceError::cannotReadFolder;
    FolderFavoritesError folder = FolderFavoritesError::unavailable;

    static DiskSpaceFailure of(DiskSpaceError error) { return {Kind::diskSpace, error, {}}; }
    static DiskSpaceFailure of(FolderFavoritesError folder) {
        return folder == FolderFavoritesError::cancelled ? DiskSpaceFailure{} : DiskSpaceFailure{Kind::folder, {}, folder};
    }
    bool isCancelled() const { return kind == Kind::cancelled; }
    friend bool operator==(const DiskSpaceFailure&, const DiskSpaceFailure&) = default;
};

} // namespace talvorn
