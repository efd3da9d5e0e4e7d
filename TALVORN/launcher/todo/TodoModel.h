#pragma once

#include "TALVORN/launcher/todo/TodoCalendar.h"

#include <QByteArray>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <array>
#include <optional>

class QJsonObject;

namespace talvorn {

enum class TodoRepeat { daily, weekdays, weekly, monthly, yearly };

struct TodoRepeats {
    static QString rawValue(TodoRepeat repeat);
    static std::optional<TodoRepeat> fromRawValue(const QString& raw);
    // One step after `date`; `date` itself when the calendar cannot form the step.
    static QDateTime next(TodoRepeat repeat, const QDateTime& date, const TodoCalendar& calendar);
};

enum class TodoSection { overdue, today, tomorrow, upcoming, someday, done };

struct TodoSections {
    static constexpr std::array<TodoSection, 6> all{TodoSection::overdue, TodoSection::today,  TodoSection::tomorrow,
                                                    TodoSection::upcoming, TodoSection::someday, TodoSection::done};
    static QString rawValue(TodoSection section);
    static QString title(TodoSection section);
};

struct TodoItem {
    static constexpr qsizetype titleLimit = 500;
    static constexpr qsizetype notesLimit = 10000;
    static constexpr qsizetype tagLimit = 12;

    QUuid id = QUuid::createUuid();
    QString title;
    QString notes;
    bool done = false;
    std::optional<QDateTime> doneAt;
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    std::optional<QDateTime> due;
    bool hasTime = false;
    int priority = 0;
    std::optional<QUuid> listID;
    QStringList tags;
    std::optional<TodoRepeat> repeats;
    bool reminds = true;

    bool operator==(const TodoItem&) const = default;

    TodoSection section(const QDateTime& now, const TodoCalendar& calendar) const;
    std::optional<QString> dueText(const QDateTime& now, const TodoCalendar& calendar) const;

    // Whether a stands before b among open to-dos: earlier due first (none last), then higher priority,
    // then older.
    static bool openOrder(const TodoItem& a, const TodoItem& b);
    // Most recently completed first; no completion time counts as the most distant past.
    static bool doneOrder(const TodoItem& a, const TodoItem& b);

    QJsonObject toJson() const;
    // Every key has a fallback; nothing only when `value` is no object.
    static std::optional<TodoItem> fromJson(const QJsonValue& value, const QDateTime& readAt);
};

struct TodoList {
    QUuid id = QUuid::createUuid();
    QString name;
    QString symbol;
    int color = 0;

    bool operator==(const TodoList&) const = default;

    // The eight list colours; an index wraps around every eight.
    static const std::array<QColor, 8>& palette();
    QColor paletteColor() const;

    QJsonObject toJson() const;
    // Strict: nothing when any key is missing or of the wrong type.
    static std::optional<TodoList> fromJson(const QJsonValue& value);
};

struct TodoLibrary {
    int version = 1;
    QList<TodoItem> items;
    QList<TodoList> lists = defaultLists();

    bool operator==(const TodoLibrary&) const = default;

    // "Personal" and "Work", with fresh identifiers.
    static QList<TodoList> defaultLists();

    QByteArray encode() const;

    struct Read;
    // Nothing when `data` is not a JSON object.
    static std::optional<Read> decode(const QByteArray& data, const QDateTime& readAt);
};

struct TodoLibrary::Read {
    TodoLibrary library;
    // Something saved was lost in reading (an item that was no object, a list array replaced by the
    // defaults): the caller keeps the saved value aside before it writes over it.
    bool lostSomething = false;
};

struct TodoGroup {
    TodoSection section = TodoSection::someday;
    QList<TodoItem> items;
    bool operator==(const TodoGroup&) const = default;
};

// Seconds since 1 January 2001 00:00:00 UTC, the saved form of a date.
double todoDateNumber(const QDateTime& moment);
QDateTime todoDateFromNumber(double number);
// `text` without the characters of `characters` at either end.
QString todoTrimmedOf(const QString& text, QStringView characters);
// The first `count` characters as the user sees them.
QString todoFirstCharacters(const QString& text, qsizetype count);

} // namespace talvorn
