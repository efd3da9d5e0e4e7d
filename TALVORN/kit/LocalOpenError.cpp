/*
 * Builds the error values of the opener: each function pairs one kind with the sentence the user
 * reads, so the code that refuses an item picks only the reason. The text of workspace is the
 * exception, as it comes from the caller. Equality compares kind and message together, so two
 * errors from the same fixed-text function are equal, while two workspace errors are equal only
 * when their messages match.
 */
#include "TALVORN/kit/LocalOpenError.h"

namespace talvorn {

LocalOpenError LocalOpenError::applicationChanged() {
    return {
        Kind::applicationChanged,
        QStringLiteral("The application is missing or its identity no longer matches this scan. Refresh Apps "
                       "and choose it again.")};
}

LocalOpenError LocalOpenError::noHandler() {
    return {Kind::noHandler,
            QStringLiteral("The system could not find an application to open this item. Check its "
                           "default application in your file manager and try again.")};
}

LocalOpenError LocalOpenError::unsupportedURL() {
    return {Kind::unsupportedURL,
            QStringLiteral("Only local files, folders, and HTTP or HTTPS web links can be opened here.")};
}

LocalOpenError LocalOpenError::refusedProgram() {
    return {Kind::refusedProgram,
            QStringLiteral("Programs, scripts and application launchers are not opened from "
                           "here. Open applications from Apps instead.")};
}

LocalOpenError LocalOpenError::missingItem() {
    return {Kind::missingItem,
            QStringLiteral("This item is no longer there. It may have been moved, renamed or deleted.")};
}

LocalOpenError LocalOpenError::itemChanged() {
    return {Kind::itemChanged,
            QStringLiteral("This item was replaced while it was being checked, so it was not opened. Try "
                           "opening it again.")};
}

// Takes the message unchanged: an empty one stays empty, with no general sentence put in its
// place.
LocalOpenError LocalOpenError::workspace(const QString& message) {
    return {Kind::workspace, message};
}

LocalOpenError LocalOpenError::cancelled() {
    return {Kind::cancelled, QStringLiteral("Opening was cancelled before anything was opened.")};
}

} // namespace talvorn
