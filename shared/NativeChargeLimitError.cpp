/*
 * Chooses the user's sentence for a failed change; the percentage appears only in the notAllowed
 * text and the reason only in the refused one.
 */
#include "shared/NativeChargeLimitError.h"

namespace talvorn {

QString NativeChargeLimitError::description() const {
    switch (kind) {
    case Kind::notAllowed:
        return QStringLiteral("This computer doesn't accept a limit of %1 %. Pick one of the offered steps.")
            .arg(percentage);
    case Kind::refused:
        return QStringLiteral("The system didn't take the change: ") + reason;
    // Falls through to the return after the switch.
    case Kind::unavailable:
        break;
    }
    return QStringLiteral("This computer doesn't offer a battery charge limit.");
}

} // namespace talvorn
