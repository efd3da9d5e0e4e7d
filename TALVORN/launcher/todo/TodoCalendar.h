#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>
#include <optional>

namespace talvorn {

// The user's calendar for every to-do date: ICU's Gregorian calendar in one time zone and locale.
// Steps keep the wall-clock time across daylight-saving changes; a wall time the day lacks moves to
// the next one that exists, one the day has twice takes the first; a month or year step from a day
// the target month lacks lands on its last day. Weekends are the locale's own. Copies are independent.
class TodoCalendar {
public:
    enum class Unit { minute, hour, day, month, year };
    struct Fields {
        int year = 0;
        int month = 0;
        int day = 0;
        int hour = 0;
        int minute = 0;
    };

    // Empty arguments mean the process's zone and locale.
    explicit TodoCalendar(const QByteArray& zoneId = {}, const QByteArray& locale = {});
    ~TodoCalendar();
    TodoCalendar(const TodoCalendar& other);
    TodoCalendar& operator=(const TodoCalendar& other);

    QDateTime startOfDay(const QDateTime& moment) const;
    // Nothing when the calendar cannot form the result.
    std::optional<QDateTime> adding(const QDateTime& moment, Unit unit, int amount) const;
    bool sameDay(const QDateTime& a, const QDateTime& b) const;
    bool isWeekend(const QDateTime& moment) const;
    // 1 = Sunday … 7 = Saturday.
    int weekday(const QDateTime& moment) const;
    Fields fields(const QDateTime& moment) const;
    // The day of `day` at hour:minute:00.
    std::optional<QDateTime> atTime(const QDateTime& day, int hour, int minute) const;
    // The start of year-month-day; none for a day the month does not have (31 April, 29 February of a
    // common year), never the day it would roll over to.
    std::optional<QDateTime> date(int year, int month, int day) const;

    // The locale's short time without a date ("9:30 AM" or "09:30").
    QString shortTime(const QDateTime& moment) const;
    // Abbreviated weekday, day and abbreviated month, as the locale orders them ("Fri, 14 Feb").
    QString shortDate(const QDateTime& moment) const;

private:
    struct Icu;
    std::unique_ptr<Icu> m_icu;
};

} // namespace talvorn
