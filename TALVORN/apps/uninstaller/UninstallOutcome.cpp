/*
 * Converts removal outcomes to their stored text and back, and tells which of them call for
 * attention.
 */
#include "TALVORN/apps/uninstaller/UninstallOutcome.h"

namespace talvorn {

QString uninstallOutcomeRawValue(UninstallOutcome outcome) {
    switch (outcome) {
    case UninstallOutcome::moved: return QStringLiteral("Moved to Trash");
    case UninstallOutcome::failed: return QStringLiteral("Failed");
    case UninstallOutcome::notAttempted: return QStringLiteral("Not Attempted");
    case UninstallOutcome::uncertain: return QStringLiteral("Needs Review");
    }
    // Reached only by a value outside the enumeration.
    return {};
}

// Searches the texts above, so both directions share one table. An outcome left out of this list
// could be written but not read back.
std::optional<UninstallOutcome> uninstallOutcomeFromRawValue(const QString& raw) {
    for (UninstallOutcome outcome : {UninstallOutcome::moved, UninstallOutcome::failed, UninstallOutcome::notAttempted,
                                     UninstallOutcome::uncertain})
        if (uninstallOutcomeRawValue(outcome) == raw)
            return outcome;
    return std::nullopt;
}

bool uninstallOutcomeNeedsAttention(UninstallOutcome outcome) {
    return outcome == UninstallOutcome::failed || outcome == UninstallOutcome::uncertain;
}

} // namespace talvorn
