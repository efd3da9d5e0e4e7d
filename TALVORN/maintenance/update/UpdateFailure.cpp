/*
 * Turns the kind of a refusal into one fixed English sentence. The kinds worth another attempt,
 * badDownload and other, ask the user to try again, while untrustedKey and cannotReplace point to
 * a manual download.
 */
#include "TALVORN/maintenance/update/UpdateFailure.h"

namespace talvorn {

QString UpdateFailure::message() const {
    switch (kind) {
    case Kind::untrustedKey:
        return QStringLiteral("This version of TALVORN can't check this update by itself. Download the new "
                              "version from talvorn.app instead.");
    case Kind::badDownload:
        return QStringLiteral("The download didn't arrive complete. Try again.");
    case Kind::badSignature:
        return QStringLiteral("The update's signature didn't check out, so it wasn't installed.");
    case Kind::badApp:
        return QStringLiteral("The downloaded app isn't a TALVORN signed by its developer, so it wasn't installed.");
    case Kind::notNotarized:
        return QStringLiteral("The downloaded app can't run on this computer, so it wasn't installed.");
    case Kind::cannotReplace:
        return QStringLiteral("TALVORN can't replace itself in this folder. Download the update from "
                              "talvorn.app instead.");
    case Kind::translocated:
        return QStringLiteral("TALVORN runs from a temporary copy, so it can't replace itself. Put it in "
                              "~/Applications first, then install the update.");
    case Kind::other:
        return QStringLiteral("The update couldn't be downloaded. Try again.");
    }
    // Reached only when `kind` holds a number outside the enumeration, and gives an empty
    // sentence. The switch has no default on purpose of coverage: a compiler can then warn about a
    // new kind without a case.
    return {};
}

} // namespace talvorn
