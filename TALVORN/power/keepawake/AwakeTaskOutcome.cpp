/*
 * Maps task outcomes to a fixed lowercase text and a capitalised display form, and reads the
 * former back.
 */
#include "TALVORN/power/keepawake/AwakeTaskOutcome.h"

namespace talvorn {

QString awakeTaskOutcomeText(AwakeTaskOutcome outcome) {
    switch (outcome) {
    case AwakeTaskOutcome::completed: return QStringLiteral("completed");
    case AwakeTaskOutcome::failed: return QStringLiteral("failed");
    case AwakeTaskOutcome::cancelled: return QStringLiteral("cancelled");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

QString awakeTaskOutcomeDisplay(AwakeTaskOutcome outcome) {
    switch (outcome) {
    case AwakeTaskOutcome::completed: return QStringLiteral("Completed");
    case AwakeTaskOutcome::failed: return QStringLiteral("Failed");
    case AwakeTaskOutcome::cancelled: return QStringLiteral("Cancelled");
    }
    return {};
}

std::optional<AwakeTaskOutcome> awakeTaskOutcomeFromText(const QString& text) {
    // Parsing compares against the writer's own output, so the two cannot drift apart; "Completed"
    // fails because case counts. A new outcome must be added to this list too.
    for (const auto outcome : {AwakeTaskOutcome::completed, AwakeTaskOutcome::failed, AwakeTaskOutcome::cancelled}) {
        if (awakeTaskOutcomeText(outcome) == text)
            return outcome;
    }
    return std::nullopt;
}

} // namespace talvorn
