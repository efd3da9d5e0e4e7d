/*
 * Maps each tracking error to a fixed English sentence that tells the user what to choose next.
 */
#include "TALVORN/power/keepawake/KeepAwakeTrackingError.h"

namespace talvorn {

QString errorDescription(KeepAwakeTrackingError error) {
    switch (error) {
    case KeepAwakeTrackingError::applicationUnavailable:
        return QStringLiteral("This application is no longer running. Refresh the list and choose an app.");
    case KeepAwakeTrackingError::invalidFile:
        return QStringLiteral("Choose a regular file on a local disk. Folders, aliases, symbolic links, and "
                              "network files are not supported.");
    case KeepAwakeTrackingError::fileUnavailable:
        return QStringLiteral("The selected file is no longer accessible or has been moved or replaced. Choose "
                              "the file again.");
    case KeepAwakeTrackingError::processUnavailable:
        return QStringLiteral("This process has ended or changed identity. Refresh the list and choose a "
                              "running process.");
    }
    // The switch has no default, so a compiler that checks enum switches can point out an
    // enumerator added without a sentence. A value outside the enum ends here and gets a null
    // string.
    return {};
}

} // namespace talvorn
