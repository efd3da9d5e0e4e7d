#pragma once

#include <QString>

namespace talvorn {

// A failure of the folder features; each case has one fixed sentence for the user.
enum class FolderFavoritesError {
    disabled,
    invalidLibrary,
    libraryFull,
    unavailable,
    changed,
    identityUnavailable,
    chooseFolder,
    openFailed,
    copyFailed,
    staleEdit,
    // The caller's request was withdrawn before it finished; never shown.
    cancelled,
};

QString errorDescription(FolderFavoritesError error);

} // namespace talvorn
