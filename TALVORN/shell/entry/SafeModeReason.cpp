/*
 * Turns the recorded reason for safe mode into one sentence, filled in with the count, module
 * title or step that its kind carries.
 */
#include "TALVORN/shell/entry/SafeModeReason.h"

namespace talvorn {

QString SafeModeReason::message() const {
    switch (kind) {
    case Kind::unfinishedLaunches:
        return QStringLiteral(
                   "TALVORN didn't finish starting the last %1 times, so it started with every module off.")
            .arg(count);
    case Kind::stoppedResponding:
        // A known module wins over `part`, which the sentence then leaves out.
        if (module) {
            const QString title = moduleTitle(*module);
            // A single arg() fills both places, as it replaces every %1.
            return QStringLiteral(
                       "TALVORN stopped responding while starting %1 last time, so %1 is off for now. "
                       "Everything else started as usual.")
                .arg(title);
        }
        return QStringLiteral(
                   "TALVORN stopped responding last time (%1), so it started with every module off.")
            .arg(part);
    case Kind::requested:
        return QStringLiteral("TALVORN started with every module off, as requested.");
    }
    // Reached only when `kind` holds none of the enumerators.
    return {};
}

} // namespace talvorn
