#pragma once

#include "TALVORN/power/awakerules/AwakePredicate.h"
#include "TALVORN/power/awakerules/KeepAwakeSchedule.h"

#include <QList>
#include <QTimeZone>

namespace talvorn {

// The payload of a system-conditions trigger: 1 to 8 conditions combined by "all" or "any", counted
// only within an optional weekly schedule.
struct AwakeSystemConditions {
    enum class Mode { all, any };

    std::optional<KeepAwakeSchedule> schedule;
    Mode mode = Mode::all;
    QList<AwakePredicate> predicates{AwakePredicate{}};

    std::optional<QString> validationMessage() const;
    // "All of: …" or "Any of: …", the titles joined by ", ", then " · " and the schedule's summary.
    QString summary() const;
    // Outside the schedule: false, whatever the conditions.
    AwakeConditionResult matches(const KeepAwakeTriggerContext& context, std::optional<bool> externalPower,
                                 const QDateTime& now, const QTimeZone& zone) const;

    QJsonObject toJson() const;
    static std::expected<AwakeSystemConditions, PowerRecordError> fromJson(const QJsonObject& object);

    friend bool operator==(const AwakeSystemConditions&, const AwakeSystemConditions&) = default;
};

} // namespace talvorn
