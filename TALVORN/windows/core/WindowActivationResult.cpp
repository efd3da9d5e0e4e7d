/*
 * Maps each activation outcome to the sentence shown for it; only the successful one reads the
 * window, for its display title.
 */
#include "TALVORN/windows/core/WindowActivationResult.h"

#include "TALVORN/windows/core/WindowSnapshot.h"

namespace talvorn {

QString windowActivationMessage(WindowActivationResult result, const WindowSnapshot& window) {
    using R = WindowActivationResult;
    // There is no default case, so a compiler that checks switches over enums can warn when a new
    // result has no sentence.
    switch (result) {
    case R::activated: return QStringLiteral("Activated ") + window.displayTitle() + QStringLiteral(".");
    case R::permissionRequired:
        return QStringLiteral("TALVORN can activate windows only in an X11 session with an EWMH window manager.");
    case R::applicationUnavailable:
        return QStringLiteral("The app is no longer running. Refresh the window inventory and try again.");
    case R::windowUnavailable:
        return QStringLiteral("This window is no longer available. Refresh the window inventory and try again.");
    case R::ambiguousTarget:
        return QStringLiteral("TALVORN could not safely distinguish this window. Refresh the inventory and try again.");
    case R::actionFailed: return QStringLiteral("The window manager did not accept the window activation request.");
    case R::notConfirmed: return QStringLiteral("TALVORN could not confirm that this window became active.");
    }
    // Reached only by a value outside the named results, which yields a null string.
    return {};
}

} // namespace talvorn
