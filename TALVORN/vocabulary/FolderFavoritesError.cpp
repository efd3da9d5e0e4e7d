/*
 * Turns each folder-feature error into the one English sentence shown to the user for it. The
 * single function here is a plain switch with no state, so the same error gives the same text at
 * any time. Most sentences also name the next step, such as relinking, and `cancelled` has one too
 * although it is not meant for display.
 */
#include "TALVORN/vocabulary/FolderFavoritesError.h"

namespace talvorn {

QString errorDescription(FolderFavoritesError error) {
    using E = FolderFavoritesError;
    // No default case, so compilers that check enum switches can warn when a new error has no
    // sentence.
    switch (error) {
    case E::disabled:
        return QStringLiteral("Folder Favorites is off. Enable it to use saved locations.");
    case E::invalidLibrary:
        return QStringLiteral("Saved locations could not be read. Export a recovery copy, then reset the library to start again.");
    case E::libraryFull:
        return QStringLiteral("The library is full. Remove an unused location and try again.");
    case E::unavailable:
        return QStringLiteral("The saved folder is unavailable. Connect its disk, check access, or use Relink Folder to choose it again.");
    case E::changed:
        return QStringLiteral("The folder or disk no longer matches the saved location. Use Relink Folder to choose the intended folder.");
    case E::identityUnavailable:
        return QStringLiteral("This location does not provide a stable file identity. Choose another folder.");
    case E::chooseFolder:
        return QStringLiteral("Choose an accessible folder. Applications and file packages cannot be saved as locations.");
    case E::openFailed:
        return QStringLiteral("The file manager could not open this folder. Check access and try again.");
    case E::copyFailed:
        return QStringLiteral("The path could not be copied. Try again.");
    case E::staleEdit:
        return QStringLiteral("This saved location changed in another window. Reopen the editor and try again.");
    case E::cancelled:
        return QStringLiteral("The request was cancelled.");
    }
    // Reached only by a value outside the enumeration, which gives an empty string.
    return {};
}

} // namespace talvorn
