#pragma once

#include "TALVORN/power/awakerules/KeepAwakeTriggerOccurrence.h"

#include <QString>
#include <optional>

namespace talvorn {

// The rule controller's memory of one rule between evaluations; in memory only.
struct KeepAwakeRuleRunState {
    // The occurrence the rule last acted on; none once its trigger stopped matching.
    std::optional<KeepAwakeTriggerOccurrence> consumed;
    // "YYYY-MM-DD" of the latest schedule occurrence acted on; never moves back.
    std::optional<QString> latestScheduledDay;
    QString outcome = QStringLiteral("Waiting for condition");

    // Whether the rule already acted on this occurrence: a schedule day is consumed by any later or
    // equal day acted on; everything else only by the very occurrence.
    bool hasConsumed(const KeepAwakeTriggerOccurrence& occurrence) const {
        if (const auto* schedule = std::get_if<KeepAwakeTriggerOccurrence::Schedule>(&occurrence.value);
            schedule && latestScheduledDay)
            return QString::compare(*latestScheduledDay, schedule->dayKey) >= 0;
        return consumed && *consumed == occurrence;
    }

    friend bool operator==(const KeepAwakeRuleRunState&, const KeepAwakeRuleRunState&) = default;
};

} // namespace talvorn
