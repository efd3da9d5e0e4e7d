#pragma once

#include "TALVORN/launcher/todo/TodoCalendar.h"
#include "TALVORN/launcher/todo/TodoModel.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// Reads one typed line into a to-do: the title that is left once the recognised words are taken out,
// a due date with or without a time, a priority, tags, a repeat and a list name. English keywords,
// matched without regard to case; `calendar` does all date arithmetic. A pure function of the text,
// `now` and the calendar: it keeps nothing between calls and never fails.
class TodoParser {
public:
    struct Result {
        QString title;
        std::optional<QDateTime> due;
        bool hasTime = false;
        int priority = 0;
        QStringList tags;
        std::optional<TodoRepeat> repeats;
        std::optional<QString> listName;
        bool operator==(const Result&) const = default;
    };
    struct Clock {
        int hour = 0;
        int minute = 0;
        bool operator==(const Clock&) const = default;
    };

    TodoParser(QDateTime now, TodoCalendar calendar);

    Result parse(const QString& text) const;

    // Start of today plus the days to the next day numbered `weekday` (1 = Sunday).
    QDateTime nextWeekday(int weekday, bool todayCounts) const;
    // That month and day this year, or next year when it lies before today.
    std::optional<QDateTime> monthDay(int month, int day) const;
    static std::optional<int> weekdayNumber(const QString& word);
    static std::optional<int> monthNumber(const QString& word);
    // A word written as a date of numbers (2027-02-30), whether or not the calendar has it.
    static bool isoShaped(const QString& word);
    std::optional<QDateTime> isoDate(const QString& word) const;
    static std::optional<Clock> clockTime(const QString& word);

private:
    QDateTime startOfToday() const;

    QDateTime m_now;
    TodoCalendar m_calendar;
};

} // namespace talvorn
