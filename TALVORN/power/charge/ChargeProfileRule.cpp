/*
 * Decides whether a scheduled rule applies at a given moment and converts rules to and from JSON.
 * matches turns the instant into a local weekday and minute, then tests them against one of three
 * window shapes: all day, within one day, or over midnight. fromJson builds a rule without calling
 * isValid, but matches does call it, so a rule that breaks the ranges never applies.
 */
#include "TALVORN/power/charge/ChargeProfileRule.h"

#include "TALVORN/power/charge/ChargeText.h"
#include "shared/JsonFields.h"

#include <QJsonArray>

namespace talvorn {

QString ChargeProfileRule::displayText(DisplayCondition condition) {
    switch (condition) {
    case DisplayCondition::any:
        return QStringLiteral("any");
    case DisplayCondition::externalConnected:
        return QStringLiteral("externalConnected");
    case DisplayCondition::builtInOnly:
        return QStringLiteral("builtInOnly");
    }
    return {};
}

std::optional<ChargeProfileRule::DisplayCondition> ChargeProfileRule::displayFrom(const QString& text) {
    // Searches through displayText, so writing and reading share one spelling and the comparison
    // is case-sensitive. A new condition must be added to this list too, or its stored text will
    // be refused.
    for (const auto condition : {DisplayCondition::any, DisplayCondition::externalConnected, DisplayCondition::builtInOnly})
        if (displayText(condition) == text)
            return condition;
    return std::nullopt;
}

bool ChargeProfileRule::isValid() const {
    if (!ChargeText::isAcceptableName(name, 80) || weekdays.isEmpty())
        return false;
    for (const qint64 day : weekdays)
        if (day < 1 || day > 7)
            return false;
    return startMinute >= 0 && startMinute <= 1439 && endMinute >= 0 && endMinute <= 1439;
}

bool ChargeProfileRule::matches(const QDateTime& now, const QTimeZone& zone, bool externalDisplay) const {
    if (!enabled || !isValid())
        return false;
    if (display == DisplayCondition::externalConnected && !externalDisplay)
        return false;
    if (display == DisplayCondition::builtInOnly && externalDisplay)
        return false;
    if (!now.isValid() || !zone.isValid())
        return false;
    // Weekday and minute must both come from this converted time, as the zone can move the instant
    // to another date.
    const QDateTime local = now.toTimeZone(zone);
    // Qt counts Monday 1 … Sunday 7; rules count Sunday 1 … Saturday 7.
    const qint64 weekday = local.date().dayOfWeek() % 7 + 1;
    // Seconds are dropped: 22:30:59 gives 22 * 60 + 30 = 1350.
    const qint64 minute = local.time().hour() * 60 + local.time().minute();
    if (startMinute == endMinute)
        return weekdays.contains(weekday);
    // The end minute is excluded: 540 to 1020 matches from 09:00 through 16:59, so a rule starting
    // at 1020 follows without overlap.
    if (startMinute < endMinute)
        return startMinute <= minute && minute < endMinute && weekdays.contains(weekday);
    // The part after midnight belongs to the day the window began. With 1320 to 360 on Friday (6),
    // Friday 23:00 matches by its own day, and Saturday 05:00 is minute 300 with previous day 6,
    // so it matches too. For Sunday (1) the previous day wraps to 7.
    const qint64 previous = weekday == 1 ? 7 : weekday - 1;
    return (minute >= startMinute && weekdays.contains(weekday)) || (minute < endMinute && weekdays.contains(previous));
}

QJsonObject ChargeProfileRule::toJson() const {
    QList<qint64> days(weekdays.begin(), weekdays.end());
    // QSet has no defined order; sorting gives equal rules the same list.
    std::sort(days.begin(), days.end());
    QJsonArray list;
    for (const qint64 day : days)
        list.append(day);
    return {{QStringLiteral("id"), json::uuidText(id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("enabled"), enabled},
            {QStringLiteral("profileID"), json::uuidText(profileID)},
            {QStringLiteral("weekdays"), list},
            {QStringLiteral("startMinute"), startMinute},
            {QStringLiteral("endMinute"), endMinute},
            {QStringLiteral("display"), displayText(display)}};
}

std::expected<ChargeProfileRule, RecordError> ChargeProfileRule::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(name, json::requiredString(object, QStringLiteral("name")));
    TALVORN_JSON_FIELD(enabled, json::requiredBool(object, QStringLiteral("enabled")));
    TALVORN_JSON_FIELD(profileID, json::requiredUuid(object, QStringLiteral("profileID")));
    TALVORN_JSON_FIELD(startMinute, json::requiredInteger(object, QStringLiteral("startMinute")));
    TALVORN_JSON_FIELD(endMinute, json::requiredInteger(object, QStringLiteral("endMinute")));
    TALVORN_JSON_FIELD(displayName, json::requiredString(object, QStringLiteral("display")));
    const auto display = displayFrom(displayName);
    if (!display)
        return std::unexpected(RecordError{QStringLiteral("A profile rule has an unknown display condition.")});
    const QJsonValue list = object.value(QStringLiteral("weekdays"));
    if (!list.isArray())
        return std::unexpected(RecordError{QStringLiteral("A profile rule's weekdays are not a list.")});
    QSet<qint64> weekdays;
    for (const QJsonValue& day : list.toArray()) {
        // The integer reader takes an object and a key, so the bare array element is wrapped in a
        // one-field object to pass through the same check.
        const QJsonObject holder{{QStringLiteral("day"), day}};
        TALVORN_JSON_FIELD(number, json::requiredInteger(holder, QStringLiteral("day")));
        // Repeated days collapse into one. The range 1 to 7 is left to isValid.
        weekdays.insert(number);
    }
    return ChargeProfileRule{id, name, enabled, profileID, weekdays, startMinute, endMinute, *display};
}

} // namespace talvorn
