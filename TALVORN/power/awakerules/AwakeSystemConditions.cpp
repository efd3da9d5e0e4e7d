/*
 * Combines several system conditions, and optionally a weekly schedule, into one answer of true,
 * false or unavailable. The schedule is a gate that is tested first; the conditions are then
 * evaluated and merged by the "all" or "any" mode. The same data can be checked for validity,
 * summed up as text, and written to or read from JSON. Reading checks the record's shape, while
 * the number of conditions and their IDs are left to validationMessage.
 */
#include "TALVORN/power/awakerules/AwakeSystemConditions.h"

#include "TALVORN/power/keepawake/PowerJson.h"

#include <QJsonArray>
#include <QSet>

namespace talvorn {

// Returns the first problem found, in the order count and IDs, schedule, conditions; none means
// valid.
std::optional<QString> AwakeSystemConditions::validationMessage() const {
    // A set drops repeats, so three conditions of which two share an ID give a size of 2 against 3
    // and are refused. Two conditions of the same kind with different IDs are accepted.
    QSet<QUuid> ids;
    for (const AwakePredicate& predicate : predicates)
        ids.insert(predicate.id);
    if (predicates.isEmpty() || predicates.size() > 8 || ids.size() != predicates.size())
        return QStringLiteral("Use between 1 and 8 distinct conditions.");
    if (schedule) {
        if (auto message = schedule->validationMessage())
            return message;
    }
    for (const AwakePredicate& predicate : predicates) {
        if (auto message = predicate.validationMessage())
            return message;
    }
    return std::nullopt;
}

QString AwakeSystemConditions::summary() const {
    QStringList titles;
    for (const AwakePredicate& predicate : predicates)
        titles.append(awakepredicatekind::title(predicate.kind));
    QString text = (mode == Mode::all ? QStringLiteral("All") : QStringLiteral("Any")) + QStringLiteral(" of: ") +
                   titles.join(QStringLiteral(", "));
    if (schedule)
        text += QStringLiteral(" \u00B7 ") + schedule->summary();
    return text;
}

AwakeConditionResult AwakeSystemConditions::matches(const KeepAwakeTriggerContext& context,
                                                    std::optional<bool> externalPower, const QDateTime& now,
                                                    const QTimeZone& zone) const {
    // Outside the schedule the conditions are not evaluated, so a missing reading cannot turn this
    // false into unavailable.
    if (schedule && !schedule->occurrence(now, zone))
        return AwakeConditionResult::isFalse;
    bool anyTrue = false;
    bool anyFalse = false;
    bool anyUnavailable = false;
    for (const AwakePredicate& predicate : predicates) {
        switch (predicate.matches(context, externalPower)) {
        case AwakeConditionResult::isTrue: anyTrue = true; break;
        case AwakeConditionResult::isFalse: anyFalse = true; break;
        case AwakeConditionResult::unavailable: anyUnavailable = true; break;
        }
    }
    // With "all", one false settles the answer even if another reading is missing: true,
    // unavailable, false gives false, while true, unavailable gives unavailable. An empty list
    // would come out true here, which is one reason validationMessage demands a condition.
    if (mode == Mode::all) {
        if (anyFalse)
            return AwakeConditionResult::isFalse;
        return anyUnavailable ? AwakeConditionResult::unavailable : AwakeConditionResult::isTrue;
    }
    // With "any" the roles swap: false, unavailable, true gives true, while false, unavailable
    // gives unavailable, since the missing reading might have been true.
    if (anyTrue)
        return AwakeConditionResult::isTrue;
    return anyUnavailable ? AwakeConditionResult::unavailable : AwakeConditionResult::isFalse;
}

QJsonObject AwakeSystemConditions::toJson() const {
    QJsonArray array;
    for (const AwakePredicate& predicate : predicates)
        array.append(predicate.toJson());
    QJsonObject object{{QStringLiteral("mode"), mode == Mode::all ? QStringLiteral("all") : QStringLiteral("any")},
                       {QStringLiteral("predicates"), array}};
    // The key is left out when there is no schedule, and fromJson takes its absence to mean the
    // same.
    if (schedule)
        object.insert(QStringLiteral("schedule"), schedule->toJson());
    return object;
}

std::expected<AwakeSystemConditions, PowerRecordError> AwakeSystemConditions::fromJson(const QJsonObject& object) {
    const QString record = QStringLiteral("system conditions");
    AwakeSystemConditions conditions;
    if (powerjson::isPresent(object, QStringLiteral("schedule"))) {
        auto scheduleObject = powerjson::object(object, QStringLiteral("schedule"), record);
        if (!scheduleObject)
            return std::unexpected(scheduleObject.error());
        auto schedule = KeepAwakeSchedule::fromJson(*scheduleObject);
        if (!schedule)
            return std::unexpected(schedule.error());
        conditions.schedule = *schedule;
    }
    auto mode = powerjson::string(object, QStringLiteral("mode"), record);
    if (!mode)
        return std::unexpected(mode.error());
    // Unknown words must be refused before the next step, which would otherwise read anything but
    // "all" as "any".
    if (*mode != QStringLiteral("all") && *mode != QStringLiteral("any"))
        return std::unexpected(PowerRecordError{QStringLiteral("The conditions combine in a way TALVORN does not know.")});
    conditions.mode = *mode == QStringLiteral("all") ? Mode::all : Mode::any;
    auto array = powerjson::array(object, QStringLiteral("predicates"), record);
    if (!array)
        return std::unexpected(array.error());
    // Removes the default condition that a new object starts with, so the result holds exactly the
    // stored ones.
    conditions.predicates.clear();
    for (const QJsonValue& value : *array) {
        if (!value.isObject())
            return std::unexpected(PowerRecordError{QStringLiteral("A condition is not a record.")});
        auto predicate = AwakePredicate::fromJson(value.toObject());
        if (!predicate)
            return std::unexpected(predicate.error());
        conditions.predicates.append(*predicate);
    }
    return conditions;
}

} // namespace talvorn
