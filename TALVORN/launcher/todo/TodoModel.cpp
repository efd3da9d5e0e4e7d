#include "TALVORN/launcher/todo/TodoModel.h"

#include <QJsonArray>
#include <QTimeZone>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>

namespace talvorn {

namespace {

// Counted from the Unix epoch. Writing subtracts it and reading adds it back, so a change here
// would shift the dates already saved.
constexpr qint64 referenceEpochSeconds = 978307200; // 2001-01-01T00:00:00Z

// QUuid::fromString reads either letter case, so the capitals matter only to whatever compares the
// saved text itself.
QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// fromString answers text it cannot parse with a null id. That becomes nothing here, so callers
// have a single failure to handle.
std::optional<QUuid> uuidFrom(const QJsonValue& value) {
    if (!value.isString())
        return std::nullopt;
    const QUuid id = QUuid::fromString(value.toString());
    if (id.isNull())
        return std::nullopt;
    return id;
}

// About ±3,000 years around 2001: beyond that a number is no date of ours, and its milliseconds would
// not fit the clock's integer.
constexpr double dateNumberLimit = 1e11;

// The range is tested before the conversion, because llround has no defined result for a value
// outside its integer. The limit itself passes: 1e11 seconds are 1e14 milliseconds, which a qint64
// holds.
std::optional<QDateTime> dateFrom(const QJsonValue& value) {
    if (!value.isDouble() || !std::isfinite(value.toDouble()) || std::abs(value.toDouble()) > dateNumberLimit)
        return std::nullopt;
    return todoDateFromNumber(value.toDouble());
}

} // namespace

// The subtraction is done on whole milliseconds and only the result is divided: a moment one and a
// half seconds into 2001 gives 1500 / 1000.0 = 1.5. Moments before 2001 come out negative.
double todoDateNumber(const QDateTime& moment) {
    return double(moment.toMSecsSinceEpoch() - referenceEpochSeconds * 1000) / 1000.0;
}

// Rounds to the nearest millisecond, since a double can land a hair below the whole one that was
// saved and a plain cast would then lose it. The result is in UTC; the zone of the saved moment is
// not kept. The number must be in range already, which dateFrom sees to for JSON input.
QDateTime todoDateFromNumber(double number) {
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(number * 1000.0)) + referenceEpochSeconds * 1000,
                                          QTimeZone::utc());
}

// Two indexes close in from the ends, so characters inside the text stay: trimming spaces from "
// a b " leaves "a b". The second loop stops at start, so text made up only of such characters
// gives an empty string.
QString todoTrimmedOf(const QString& text, QStringView characters) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && characters.contains(text.at(start)))
        ++start;
    while (end > start && characters.contains(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

// Cuts between graphemes, so a letter and its combining accent count as one and are not torn
// apart. Text with no more code units than the count cannot hold more characters than that, which
// spares most short texts the search. The callers here pass at least 1; the counter is compared
// only after it has gone up.
QString todoFirstCharacters(const QString& text, qsizetype count) {
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

// These spellings are what toJson saves, so altering one makes repeats saved earlier unreadable to
// fromRawValue.
QString TodoRepeats::rawValue(TodoRepeat repeat) {
    switch (repeat) {
    case TodoRepeat::daily: return QStringLiteral("daily");
    case TodoRepeat::weekdays: return QStringLiteral("weekdays");
    case TodoRepeat::weekly: return QStringLiteral("weekly");
    case TodoRepeat::monthly: return QStringLiteral("monthly");
    case TodoRepeat::yearly: return QStringLiteral("yearly");
    }
    return {};
}

// Compares against rawValue, which keeps the spellings in one place. A repeat added to the enum
// must join this list too, or it would be written but read back as nothing. The match is exact:
// "Daily" is not "daily".
std::optional<TodoRepeat> TodoRepeats::fromRawValue(const QString& raw) {
    for (TodoRepeat repeat : {TodoRepeat::daily, TodoRepeat::weekdays, TodoRepeat::weekly, TodoRepeat::monthly,
                              TodoRepeat::yearly}) {
        if (rawValue(repeat) == raw)
            return repeat;
    }
    return std::nullopt;
}

QDateTime TodoRepeats::next(TodoRepeat repeat, const QDateTime& date, const TodoCalendar& calendar) {
    using Unit = TodoCalendar::Unit;
    std::optional<QDateTime> stepped;
    switch (repeat) {
    case TodoRepeat::daily: stepped = calendar.adding(date, Unit::day, 1); break;
    case TodoRepeat::weekly: stepped = calendar.adding(date, Unit::day, 7); break;
    case TodoRepeat::monthly: stepped = calendar.adding(date, Unit::month, 1); break;
    case TodoRepeat::yearly: stepped = calendar.adding(date, Unit::year, 1); break;
    // With a Saturday and Sunday weekend, a Friday steps to Saturday and the loop goes on twice to
    // reach Monday; from a Monday the first step is enough. The first step and at most six more
    // make up the seven days.
    case TodoRepeat::weekdays: {
        stepped = calendar.adding(date, Unit::day, 1);
        // No calendar has a weekend of a whole week: a week ahead is as far as a weekday can lie, so a
        // calendar that counts every day as weekend still ends.
        for (int looked = 0; stepped && calendar.isWeekend(*stepped) && looked < 6; ++looked) {
            // When a further step cannot be formed, the last day reached is kept, even if it lies
            // on the weekend.
            const std::optional<QDateTime> further = calendar.adding(*stepped, Unit::day, 1);
            if (!further)
                break;
            stepped = further;
        }
        break;
    }
    }
    return stepped.value_or(date);
}

QString TodoSections::rawValue(TodoSection section) {
    switch (section) {
    case TodoSection::overdue: return QStringLiteral("overdue");
    case TodoSection::today: return QStringLiteral("today");
    case TodoSection::tomorrow: return QStringLiteral("tomorrow");
    case TodoSection::upcoming: return QStringLiteral("upcoming");
    case TodoSection::someday: return QStringLiteral("someday");
    case TodoSection::done: return QStringLiteral("done");
    }
    return {};
}

// The wording shown to the user, as against the fixed keys of rawValue. The page replaces the one
// for someday with its own.
QString TodoSections::title(TodoSection section) {
    switch (section) {
    case TodoSection::overdue: return QStringLiteral("Overdue");
    case TodoSection::today: return QStringLiteral("Today");
    case TodoSection::tomorrow: return QStringLiteral("Tomorrow");
    case TodoSection::upcoming: return QStringLiteral("Upcoming");
    case TodoSection::someday: return QStringLiteral("Someday");
    case TodoSection::done: return QStringLiteral("Done");
    }
    return {};
}

// The order of the tests decides: done wins over any due date, and a past moment is overdue before
// it can count as today.
TodoSection TodoItem::section(const QDateTime& now, const TodoCalendar& calendar) const {
    if (done)
        return TodoSection::done;
    if (!due)
        return TodoSection::someday;
    // A timed to-do is measured against the moment, an untimed one against the start of the day.
    // At 15:00, one due today at 9:00 is overdue if it has a time, and still belongs to today if
    // it has none. A time equal to now is not yet overdue.
    const QDateTime comparison = hasTime ? now : calendar.startOfDay(now);
    if (*due < comparison)
        return TodoSection::overdue;
    if (calendar.sameDay(*due, now))
        return TodoSection::today;
    const std::optional<QDateTime> tomorrow = calendar.adding(calendar.startOfDay(now), TodoCalendar::Unit::day, 1);
    if (!tomorrow)
        return TodoSection::upcoming;
    return calendar.sameDay(*due, *tomorrow) ? TodoSection::tomorrow : TodoSection::upcoming;
}

std::optional<QString> TodoItem::dueText(const QDateTime& now, const TodoCalendar& calendar) const {
    if (!due)
        return std::nullopt;
    // The space is part of the time text, so a to-do without a time ends right after the day.
    const QString time = hasTime ? QLatin1Char(' ') + calendar.shortTime(*due) : QString();
    QString day;
    const std::optional<QDateTime> tomorrow = calendar.adding(now, TodoCalendar::Unit::day, 1);
    const std::optional<QDateTime> yesterday = calendar.adding(now, TodoCalendar::Unit::day, -1);
    if (calendar.sameDay(*due, now))
        day = QStringLiteral("Today");
    else if (tomorrow && calendar.sameDay(*due, *tomorrow))
        day = QStringLiteral("Tomorrow");
    else if (yesterday && calendar.sameDay(*due, *yesterday))
        day = QStringLiteral("Yesterday");
    else
        day = calendar.shortDate(*due);
    QString text = day + time;
    // A timed to-do missed earlier today gets both words, "Overdue · Today" and then the time. A
    // done one keeps its plain day.
    if (!done && section(now, calendar) == TodoSection::overdue)
        text.prepend(QStringLiteral("Overdue · "));
    return text;
}

// Each key is consulted only when the ones before it tie; two to-dos without a due date go
// straight to priority. Full equality answers false in both directions, as the standard sorts
// require.
bool TodoItem::openOrder(const TodoItem& a, const TodoItem& b) {
    if (a.due && b.due && *a.due != *b.due)
        return *a.due < *b.due;
    if (a.due.has_value() != b.due.has_value())
        return a.due.has_value();
    if (a.priority != b.priority)
        return a.priority > b.priority;
    return a.createdAt < b.createdAt;
}

// The test on a must come first. With both times missing it answers false either way round; with
// the two tests swapped, each would claim to stand before the other, which breaks sorting.
bool TodoItem::doneOrder(const TodoItem& a, const TodoItem& b) {
    if (!a.doneAt)
        return false;
    if (!b.doneAt)
        return true;
    return *a.doneAt > *b.doneAt;
}

QJsonObject TodoItem::toJson() const {
    QJsonObject object{
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("title"), title},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("done"), done},
        {QStringLiteral("createdAt"), todoDateNumber(createdAt)},
        {QStringLiteral("hasTime"), hasTime},
        {QStringLiteral("priority"), priority},
        {QStringLiteral("tags"), QJsonArray::fromStringList(tags)},
        {QStringLiteral("reminds"), reminds},
    };
    // Absent values leave their key out instead of writing null, and fromJson reads a missing key
    // as nothing, so the two agree.
    if (doneAt)
        object.insert(QStringLiteral("doneAt"), todoDateNumber(*doneAt));
    if (due)
        object.insert(QStringLiteral("due"), todoDateNumber(*due));
    if (listID)
        object.insert(QStringLiteral("listID"), uuidText(*listID));
    if (repeats)
        object.insert(QStringLiteral("repeats"), TodoRepeats::rawValue(*repeats));
    return object;
}

std::optional<TodoItem> TodoItem::fromJson(const QJsonValue& value, const QDateTime& readAt) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    TodoItem item;
    // An item without a readable id gets a fresh one, different on each read until the library is
    // written out again.
    item.id = uuidFrom(o.value(QStringLiteral("id"))).value_or(QUuid::createUuid());
    const QJsonValue title = o.value(QStringLiteral("title"));
    // "Untitled" stands in for a missing or non-text title only; a title saved as empty stays
    // empty.
    item.title = todoFirstCharacters(title.isString() ? title.toString() : QStringLiteral("Untitled"), titleLimit);
    const QJsonValue notes = o.value(QStringLiteral("notes"));
    item.notes = todoFirstCharacters(notes.isString() ? notes.toString() : QString(), notesLimit);
    const QJsonValue done = o.value(QStringLiteral("done"));
    item.done = done.isBool() && done.toBool();
    item.doneAt = dateFrom(o.value(QStringLiteral("doneAt")));
    // All items lacking a creation date in one read share readAt, so openOrder cannot tell them
    // apart by age.
    item.createdAt = dateFrom(o.value(QStringLiteral("createdAt"))).value_or(readAt);
    item.due = dateFrom(o.value(QStringLiteral("due")));
    const QJsonValue hasTime = o.value(QStringLiteral("hasTime"));
    item.hasTime = hasTime.isBool() && hasTime.toBool();
    // 7 becomes 3 and -2 becomes 0, while 1.5 or text leaves the default 0. The clamp works on the
    // double, so a huge number is cut down before the cast to int could overflow.
    const QJsonValue priority = o.value(QStringLiteral("priority"));
    // Whole numbers only, as an integer field reads them; a fractional number is of the wrong type.
    if (priority.isDouble() && priority.toDouble() == std::floor(priority.toDouble()))
        item.priority = int(std::clamp(priority.toDouble(), 0.0, 3.0));
    // Tags are taken whole or not at all: a single entry that is not text leaves the to-do without
    // tags. Of a longer array only the first tagLimit are kept.
    const QJsonValue tags = o.value(QStringLiteral("tags"));
    if (tags.isArray()) {
        QStringList read;
        bool allText = true;
        for (const QJsonValue& tag : tags.toArray()) {
            if (!tag.isString()) {
                allText = false;
                break;
            }
            read.append(tag.toString());
        }
        if (allText)
            item.tags = read.mid(0, tagLimit);
    }
    item.listID = uuidFrom(o.value(QStringLiteral("listID")));
    const QJsonValue repeats = o.value(QStringLiteral("repeats"));
    item.repeats = repeats.isString() ? TodoRepeats::fromRawValue(repeats.toString()) : std::nullopt;
    const QJsonValue reminds = o.value(QStringLiteral("reminds"));
    // Only an explicit false turns the reminder off; a missing or mistyped value leaves it on, the
    // reverse of done and hasTime above.
    item.reminds = !reminds.isBool() || reminds.toBool();
    return item;
}

const std::array<QColor, 8>& TodoList::palette() {
    static const std::array<QColor, 8> colors{QColor(0x00, 0x7A, 0xFF), QColor(0xFF, 0x95, 0x00),
                                              QColor(0x34, 0xC7, 0x59), QColor(0xFF, 0x2D, 0x55),
                                              QColor(0xAF, 0x52, 0xDE), QColor(0x30, 0xB0, 0xC7),
                                              QColor(0xFF, 0xCC, 0x00), QColor(0xFF, 0x3B, 0x30)};
    return colors;
}

// In C++ the remainder keeps the sign, hence the added 8: index 9 gives 1, and -1 gives -1 + 8 =
// 7.
QColor TodoList::paletteColor() const {
    // A negative index, which no list of ours is given, wraps the same way from the other end.
    return palette()[std::size_t(((color % 8) + 8) % 8)];
}

QJsonObject TodoList::toJson() const {
    return {{QStringLiteral("id"), uuidText(id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("color"), color}};
}

std::optional<TodoList> TodoList::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const std::optional<QUuid> id = uuidFrom(o.value(QStringLiteral("id")));
    const QJsonValue name = o.value(QStringLiteral("name"));
    const QJsonValue symbol = o.value(QStringLiteral("symbol"));
    const QJsonValue color = o.value(QStringLiteral("color"));
    // The bound keeps the cast to int within range. A refusal here costs more than this one list,
    // as decode then drops the whole array.
    if (!id || !name.isString() || !symbol.isString() || !color.isDouble() ||
        color.toDouble() != std::floor(color.toDouble()) || std::abs(color.toDouble()) > 1e9)
        return std::nullopt;
    return TodoList{*id, name.toString(), symbol.toString(), int(color.toDouble())};
}

// The identifiers are new on each call, so two sets of defaults never compare equal and no saved
// to-do points at them.
QList<TodoList> TodoLibrary::defaultLists() {
    return {TodoList{QUuid::createUuid(), QStringLiteral("Personal"), QStringLiteral("person"), 0},
            TodoList{QUuid::createUuid(), QStringLiteral("Work"), QStringLiteral("briefcase"), 1}};
}

QByteArray TodoLibrary::encode() const {
    QJsonArray itemArray;
    for (const TodoItem& item : items)
        itemArray.append(item.toJson());
    QJsonArray listArray;
    for (const TodoList& list : lists)
        listArray.append(list.toJson());
    const QJsonObject object{{QStringLiteral("version"), version},
                             {QStringLiteral("items"), itemArray},
                             {QStringLiteral("lists"), listArray}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<TodoLibrary::Read> TodoLibrary::decode(const QByteArray& data, const QDateTime& readAt) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject o = document.object();
    Read read;
    TodoLibrary& library = read.library;
    // Anything but a whole number of moderate size counts as version 1. The value is only carried
    // along; the reading below does not depend on it.
    const QJsonValue version = o.value(QStringLiteral("version"));
    library.version = version.isDouble() && version.toDouble() == std::floor(version.toDouble()) &&
                              std::abs(version.toDouble()) < 1e9
                          ? int(version.toDouble())
                          : 1;
    library.items.clear();
    const QJsonValue items = o.value(QStringLiteral("items"));
    if (items.isArray()) {
        for (const QJsonValue& element : items.toArray()) {
            if (std::optional<TodoItem> item = TodoItem::fromJson(element, readAt))
                library.items.append(std::move(*item));
            else
                read.lostSomething = true;
        }
    } else if (o.contains(QStringLiteral("items"))) {
        // A missing "items" key is just an empty library, but a value of another type means that
        // something saved could not be read.
        read.lostSomething = true;
    }
    // The optional tells an empty array, which is kept as a library without lists, from one that
    // is missing or unreadable, which the defaults replace.
    std::optional<QList<TodoList>> lists;
    const QJsonValue listArray = o.value(QStringLiteral("lists"));
    if (listArray.isArray()) {
        lists.emplace();
        for (const QJsonValue& element : listArray.toArray()) {
            std::optional<TodoList> list = TodoList::fromJson(element);
            if (!list) {
                lists.reset();
                break;
            }
            lists->append(std::move(*list));
        }
    }
    if (lists) {
        library.lists = std::move(*lists);
    } else {
        library.lists = defaultLists();
        read.lostSomething = true;
    }
    // Runs once the lists are settled. A to-do whose list is not among them stays, but without a
    // list; after a fall back to the defaults that is so for each one that had a list. This does
    // not set lostSomething by itself.
    for (TodoItem& item : library.items) {
        if (item.listID && std::ranges::none_of(library.lists, [&](const TodoList& list) { return list.id == *item.listID; }))
            item.listID.reset();
    }
    return read;
}

} // namespace talvorn
