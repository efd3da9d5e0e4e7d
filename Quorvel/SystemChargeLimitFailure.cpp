/*
 * Maps each failure kind to a finished sentence that callers can place in a reply unchanged.
 */
#include "Quorvel/SystemChargeLimitFailure.h"

namespace quorvel {

QString SystemChargeLimitFailure::message() const {
    switch (kind) {
    case Kind::notRoot:
        return QStringLiteral("Custom limits need TALVORN's administrator service.");
    case Kind::invalid:
        return QStringLiteral("Choose a charge limit from 20 to 100 percent.");
    // Leaves the switch for the general sentence at the end, which also covers a value outside the
    // enum. With no default label, compilers can warn when a new kind lacks a case.
    case Kind::preferences:
        break;
    case Kind::writeBackDue:
        return QStringLiteral("Your new limit is kept, but the battery's thresholds could not be written yet. "
                              "TALVORN's helper tries again every 2 seconds.");
    case Kind::journal:
        return QStringLiteral("The previous charging settings could not be stored safely.");
    case Kind::changed:
        return QStringLiteral(
            "Another app or the system's settings changed the limit. Restore control before setting a new limit.");
    case Kind::recovery:
        return QStringLiteral("Restore the previous charging settings before applying another limit.");
    }
    return QStringLiteral("The charging setting could not be saved and read back.");
}

} // namespace quorvel
