/*
 * Checks, describes and serializes a weekly time window, and works out which dates it covers. Days
 * are numbered from 1 for Sunday, and times are minutes after midnight, so 540 is 09:00. A window
 * belongs to the weekday on which it starts, even when it ends on the next day. Reading accepts
 * numbers outside these ranges and leaves it to validationMessage to reject them.
 */
#include "TALVORN/power/awakerules/KeepAwakeSchedule.h"

#include "TALVORN/power/keepawake/PowerJson.h"

#include <QJsonArray>
#include <algorithm>

namespace talvorn {
namespace {

// Gregorian weekday numbers with 1 for Sunday, from Qt's 1 for Monday.
int gregorianWeekday(const QDate& date) {
    // Sunday is 7 in Qt and gives 7 % 7 + 1 = 1; Monday gives 2 and Saturday 7.
    return date.dayOfWeek() % 7 + 1;
}

} // namespace

std::optional<QString> KeepAwakeSchedule::validationMessage() const {
    if (weekdays.isEmpty() || std::any_of(weekdays.begin(), weekdays.end(), [](int day) { return day < 1 || day > 7; }))
        return QStringLiteral("Choose at least one day.");
    // The last allowed minute is 1439, which is 23:59. Equal times are refused because they would
    // not tell an empty window from a full day.
    if (startMinute < 0 || startMinute > 1439 || endMinute < 0 || endMinute > 1439 || startMinute == endMinute)
        return QStringLiteral("Choose different start and end times.");
    return std::nullopt;
}

QString KeepAwakeSchedule::summary() const {
    // The names are listed from Monday, so Sunday comes last in the text although its number is
    // the lowest.
    static const std::pair<int, const char*> order[] = {{2, "Mon"}, {3, "Tue"}, {4, "Wed"}, {5, "Thu"},
                                                       {6, "Fri"}, {7, "Sat"}, {1, "Sun"}};
    QStringList days;
    for (const auto& [number, name] : order) {
        if (weekdays.contains(number))
            days.append(QString::fromLatin1(name));
    }
    const auto clock = [](int minute) {
        return QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0'));
    };
    QString text = days.join(QStringLiteral(", ")) + QStringLiteral(" \u00B7 ") + clock(startMinute) +
                   QStringLiteral("\u2013") + clock(endMinute);
    if (endMinute < startMinute)
        text += QStringLiteral(" (next day)");
    return text;
}

std::optional<std::pair<QDateTime, QDateTime>> KeepAwakeSchedule::activeInterval(const QDateTime& moment,
                                                                                 const QTimeZone& zone) const {
    const QDate today = moment.toTimeZone(zone).date();
    // A window that crosses midnight may have begun the day before.
    for (const QDate& day : {today.addDays(-1), today}) {
        // The weekday tested is that of the start. With Friday alone chosen and 22:00 to 06:00,
        // Saturday at 01:00 is found through the pass for the day before.
        if (!weekdays.contains(gregorianWeekday(day)))
            continue;
        const QDateTime start(day, QTime(startMinute / 60, startMinute % 60), zone);
        const QDate endDay = endMinute <= startMinute ? day.addDays(1) : day;
        const QDateTime end(endDay, QTime(endMinute / 60, endMinute % 60), zone);
        // The end is exclusive: at 06:00 sharp, a window that ends at 06:00 no longer matches.
        if (start <= moment && moment < end)
            return std::make_pair(start, end);
    }
    return std::nullopt;
}

QString KeepAwakeSchedule::dayKey(const QDateTime& date, const QTimeZone& zone) {
    const QDate day = date.toTimeZone(zone).date();
    // The zero padding makes text order follow date order, which
    // KeepAwakeRuleRunState::hasConsumed relies on; without it, month 9 would sort after month 10.
    return QStringLiteral("%1-%2-%3")
        .arg(day.year(), 4, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QJsonObject KeepAwakeSchedule::toJson() const {
    QList<int> days = weekdays.values();
    // A QSet has no fixed iteration order; sorting gives equal schedules the same JSON.
    std::sort(days.begin(), days.end());
    QJsonArray array;
    for (const int day : days)
        array.append(day);
    return {{QStringLiteral("weekdays"), array},
            {QStringLiteral("startMinute"), startMinute},
            {QStringLiteral("endMinute"), endMinute}};
}

std::expected<KeepAwakeSchedule, PowerRecordError> KeepAwakeSchedule::fromJson(const QJsonObject& object) {
    const QString record = QStringLiteral("schedule");
    auto days = powerjson::array(object, QStringLiteral("weekdays"), record);
    auto start = powerjson::integer(object, QStringLiteral("startMinute"), record);
    auto end = powerjson::integer(object, QStringLiteral("endMinute"), record);
    if (!days)
        return std::unexpected(days.error());
    if (!start)
        return std::unexpected(start.error());
    if (!end)
        return std::unexpected(end.error());
    KeepAwakeSchedule schedule;
    // A new schedule starts with Monday to Friday, which would otherwise be mixed into the days
    // read. Repeated days collapse into one.
    schedule.weekdays.clear();
    for (const QJsonValue& day : *days) {
        const double value = day.toDouble(-1e9);
        // The range first: converting a number beyond qint64 is undefined.
        if (!day.isDouble() || std::abs(value) > 1e6 || value != std::trunc(value))
            return std::unexpected(PowerRecordError{QStringLiteral("A weekday of the schedule is not a whole number.")});
        schedule.weekdays.insert(int(value));
    }
    // Clamping comes before narrowing to int, so a huge number stays out of range. Otherwise
    // 4294967836, which is 2^32 + 540, could wrap to 540 and pass as 09:00.
    schedule.startMinute = int(std::clamp<qint64>(*start, -1'000'000, 1'000'000));
    schedule.endMinute = int(std::clamp<qint64>(*end, -1'000'000, 1'000'000));
    return schedule;
}

} // namespace talvorn
