#pragma once

#include "TALVORN/power/awakerules/AwakeSystemConditions.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleApplication.h"
#include "TALVORN/power/awakerules/KeepAwakeSchedule.h"
#include "TALVORN/power/awakerules/KeepAwakeTriggerContext.h"
#include "TALVORN/power/rules/KeepAwakeTriggerMatch.h"

#include <variant>

namespace talvorn {

// What starts a rule: an application (none until chosen), a weekly schedule, a set of system
// conditions, or an external display together with external power.
struct KeepAwakeTrigger {
    struct Application {
        std::optional<KeepAwakeRuleApplication> target;
        friend bool operator==(const Application&, const Application&) = default;
    };
    struct ExternalDisplayAndPower {
        friend bool operator==(const ExternalDisplayAndPower&, const ExternalDisplayAndPower&) = default;
    };

    std::variant<Application, KeepAwakeSchedule, AwakeSystemConditions, ExternalDisplayAndPower> value;

    QString detailText() const;
    std::optional<QString> validationMessage() const;
    // The one-line description shown in rule lists and kept as the detail of an automatic session.
    QString summary() const { return detailText(); }

    // Whether the trigger holds at `now` against one observed context, and which occurrence: the
    // instance of the application (the one consumed before while it still runs, else the earliest
    // launched), the schedule window by the day it started on (with its end), the display connection,
    // or the conditions holding (a schedule window when they carry one). `externalPower` is absent
    // when there is no power reading, which counts as not connected.
    std::optional<KeepAwakeTriggerMatch> match(const KeepAwakeTriggerContext& context,
                                               std::optional<bool> externalPower, const QDateTime& now,
                                               const QTimeZone& zone,
                                               const std::optional<KeepAwakeTriggerOccurrence>& previous) const;

    // One member named after the variant holding {"_0": payload} ("_0" left out for an application
    // without a target; {} for the external display). Other members are ignored; none or more than
    // one of the four names fails.
    QJsonObject toJson() const;
    static std::expected<KeepAwakeTrigger, PowerRecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const KeepAwakeTrigger&, const KeepAwakeTrigger&) = default;
};

} // namespace talvorn
