/*
 * Turns an UninstallError code into the sentence shown to the user. The text depends on the code
 * alone, so two errors with the same code read the same and callers add no context of their own.
 * Most sentences also say what to do next.
 */
#include "TALVORN/apps/uninstaller/UninstallError.h"

namespace talvorn {

// There is no default branch, so a compiler that warns about unhandled enumerators can point at a
// new Code that has no sentence yet.
QString UninstallError::message() const {
    switch (code) {
    case Code::chooseApplication:
        return QStringLiteral("Choose one app installed in your home folder: its menu entry or AppImage. Symbolic "
                              "links are not supported.");
    case Code::identity:
        return QStringLiteral("This application does not have a usable identity. Use its vendor's uninstall "
                              "instructions.");
    case Code::protectedApplication:
        return QStringLiteral("Only apps installed in your home folder can be removed here. Apps of the system, "
                              "a package manager, Flatpak or Snap, and TALVORN itself, cannot.");
    // Separate from protectedApplication, whose text mentions Flatpak too, so that this case can
    // give the command to run. The escapes are the curly quotes around it.
    case Code::flatpakApplication:
        return QStringLiteral("This is a Flatpak app. Remove it with \u201Cflatpak uninstall\u201D or the "
                              "software manager.");
    case Code::unavailable:
        return QStringLiteral("This location is unavailable or cannot be read. Reconnect its disk or review its "
                              "permissions.");
    case Code::notInstalled:
        return QStringLiteral("This app is no longer installed: its menu entry is gone. Choose another app.");
    case Code::specialFile:
        return QStringLiteral("This location contains a socket, pipe or device file, which TALVORN never moves. "
                              "Quit the app that uses it and review the location in your file manager.");
    case Code::readOnlyFolder:
        return QStringLiteral("A folder holding one of these items is read-only, so nothing was moved. Make it writable, "
                              "or remove the app as its installer says, then scan again.");
    case Code::changed:
        return QStringLiteral("The application or its related files changed. Scan again and review a new "
                              "selection.");
    case Code::running:
        return QStringLiteral("The selected application is running. Quit it normally, then scan and review again.");
    case Code::limit:
        return QStringLiteral("The scan reached its size, depth, or time limit. This item requires manual review.");
    case Code::invalidSelection:
        return QStringLiteral("Choose available items from the current scan, then review them before moving "
                              "anything to Trash.");
    case Code::busy:
        return QStringLiteral("Wait for the current operation to finish.");
    // Items may already have been moved when this appears, because the record is also written
    // between moves; hence the text points to the Trash as well as the result.
    case Code::journal:
        return QStringLiteral("The local removal record could not be saved. No further items will be moved. Review "
                              "the current result and the Trash.");
    // Waiting does not end this state as it does for busy: the stored record has to be cleared,
    // and the text puts the looking before the clearing.
    case Code::attention:
        return QStringLiteral("The previous removal still has items that failed or need review. Review them and "
                              "the Trash, then clear the record before moving anything else.");
    case Code::superuser:
        return QStringLiteral("Run TALVORN as your own user to remove apps.");
    case Code::cancelled:
        return QStringLiteral("The operation was cancelled.");
    }
    // Reached only when code holds a value outside the enumerators, such as one cast from an
    // integer; the message is then a null string.
    return {};
}

} // namespace talvorn
