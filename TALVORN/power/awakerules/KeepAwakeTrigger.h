#pragma once

#include "TALVORN/power/awakerules/AwakeSystemConditions.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleApplication.h"
#include "TALVORN/power/awakerules/KeepAwakeSchedule.h"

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

    // One member named after the variant holding {"_0": payload} ("_0" left out for an application
    // without a target; {} for the external display). Other members are ignored; none or more than
    // one of the four names fails.
    QJsonObject toJson() const;
    static std::expected<KeepAwakeTrigger, PowerRecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const KeepAwakeTrigger&, const KeepAwakeTrigger&) = default;
};

} // namespace talvorn
