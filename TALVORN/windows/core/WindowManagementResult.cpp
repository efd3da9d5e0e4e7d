/*
 * Turns the outcome of a window action into the single sentence shown to the user. The public
 * function reads the window's display title once and picks the wording by outcome. A plain success
 * also depends on the arrangement, so it goes to a helper that words each one; the other outcomes
 * ignore the arrangement. No state is kept: the same arguments give the same text.
 */
#include "TALVORN/windows/core/WindowManagementResult.h"

#include "TALVORN/windows/core/WindowSnapshot.h"

namespace talvorn {

namespace {

// Expects the display title rather than the raw one, so a window without a title still reads well:
// leftHalf gives "Moved Untitled window to the left half."
QString arrangedMessage(WindowArrangement arrangement, const QString& title) {
    using A = WindowArrangement;
    // Nothing is put between the title and `where`, so each ending must bring its own leading
    // space and full stop. It is read as Latin-1, so characters beyond that set would come out
    // wrong here.
    auto moved = [&](const char* where) { return QStringLiteral("Moved ") + title + QLatin1String(where); };
    switch (arrangement) {
    case A::leftHalf: return moved(" to the left half.");
    case A::rightHalf: return moved(" to the right half.");
    case A::leftThird: return moved(" to the left third.");
    case A::centerThird: return moved(" to the center third.");
    case A::rightThird: return moved(" to the right third.");
    case A::topLeftQuarter: return moved(" to the top-left quarter.");
    case A::topRightQuarter: return moved(" to the top-right quarter.");
    case A::bottomLeftQuarter: return moved(" to the bottom-left quarter.");
    case A::bottomRightQuarter: return moved(" to the bottom-right quarter.");
    case A::nextDisplay: return moved(" to the next display.");
    case A::maximize: return QStringLiteral("Maximized ") + title + QStringLiteral(" within the usable display area.");
    case A::center: return QStringLiteral("Centered ") + title + QStringLiteral(".");
    case A::restore: return QStringLiteral("Restored ") + title + QStringLiteral(".");
    // Arrangements without a sentence of their own read as their title, a colon and the window. A
    // newly added arrangement also lands here, without a compiler warning.
    default: return arrangementTitle(arrangement) + QStringLiteral(": ") + title + QStringLiteral(".");
    }
}

} // namespace

QString windowManagementMessage(WindowManagementResult result, WindowArrangement arrangement,
                                const WindowSnapshot& window) {
    using R = WindowManagementResult;
    const QString title = window.displayTitle();
    switch (result) {
    case R::arranged: return arrangedMessage(arrangement, title);
    // Distinct from an `arranged` outcome of the restore arrangement, which reads "Restored", the
    // title and a full stop.
    case R::restored: return QStringLiteral("Restored the previous frame for ") + title + QStringLiteral(".");
    case R::permissionRequired:
        return QStringLiteral("TALVORN can arrange windows only in an X11 session with an EWMH window manager.");
    case R::applicationUnavailable:
        return QStringLiteral("The app is no longer running. Refresh the window inventory and try again.");
    case R::applicationExcluded: return QStringLiteral("This application is excluded in Window Management settings.");
    case R::windowUnavailable:
        return QStringLiteral("This window is no longer available. Refresh the window inventory and try again.");
    case R::ambiguousTarget:
        return QStringLiteral("TALVORN could not safely distinguish this window. Refresh the inventory and try again.");
    case R::frameUnavailable:
        // The escape is a typographic apostrophe; QStringLiteral stores UTF-16, so it survives
        // whatever the source encoding.
        return QStringLiteral("TALVORN could not read this window\u2019s current position and size.");
    case R::actionUnsupported: return QStringLiteral("This window does not allow its position or size to be changed.");
    case R::displayUnavailable: return QStringLiteral("TALVORN could not identify a usable display for this window.");
    case R::noNextDisplay:
        return QStringLiteral("Connect another display before moving this window to the next display.");
    case R::noPreviousFrame: return QStringLiteral("There is no previous window frame to restore.");
    case R::noCustomRegion: return QStringLiteral("Create and select a custom region in Window Management settings.");
    // The service refuses a second arrangement while one runs: the user waits, nothing was refused.
    case R::actionFailed: return QStringLiteral("Wait for the current window action to finish.");
    case R::notConfirmed:
        return QStringLiteral(
            "TALVORN could not confirm the requested frame and attempted to restore the prior position.");
    case R::tiledByWindowManager:
        return QStringLiteral("The window manager tiles this window itself and keeps it where its layout puts it; "
                              "make the window floating there to arrange it with TALVORN.");
    }
    // The switch has no default, so a compiler can warn when a new outcome lacks a sentence. Only
    // a value outside the enumerators gets here, and it yields an empty string.
    return {};
}

} // namespace talvorn
