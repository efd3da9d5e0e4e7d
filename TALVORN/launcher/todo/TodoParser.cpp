/*
 * Reads a line word by word and builds a to-do from it. parse() tests a word against a chain of
 * readings, first match wins, writes the finding into the Result and flags the words it used in
 * `taken`. A clock time waits in `pending` until the scan is over, since its day may be written
 * before or after it. The static helpers turn lower-case words into numbers, months, weekdays and
 * clocks, and m_calendar does the date arithmetic. Words left unflagged become the title, unless a
 * written date was refused, in which case the date words stay in it too.
 */
#include "TALVORN/launcher/todo/TodoParser.h"

#include <QHash>
#include <QSet>

namespace talvorn {

namespace {

using Unit = TodoCalendar::Unit;

// The numbers must agree with what m_calendar.weekday() returns, because nextWeekday() subtracts
// one from the other. Keys are lower case, so callers lower the word first.
const QHash<QString, int>& weekdayTable() {
    static const QHash<QString, int> table{
        {QStringLiteral("sunday"), 1},    {QStringLiteral("sun"), 1},      {QStringLiteral("monday"), 2},
        {QStringLiteral("mon"), 2},       {QStringLiteral("tuesday"), 3},  {QStringLiteral("tue"), 3},
        {QStringLiteral("tues"), 3},      {QStringLiteral("wednesday"), 4}, {QStringLiteral("wed"), 4},
        {QStringLiteral("thursday"), 5},  {QStringLiteral("thu"), 5},      {QStringLiteral("thur"), 5},
        {QStringLiteral("thurs"), 5},     {QStringLiteral("friday"), 6},   {QStringLiteral("fri"), 6},
        {QStringLiteral("saturday"), 7},  {QStringLiteral("sat"), 7},
    };
    return table;
}

// "may" is an ordinary word as well as a month. parse() takes a month only next to a day number
// from 1 to 31, so "may call back" stays in the title.
const QHash<QString, int>& monthTable() {
    static const QHash<QString, int> table{
        {QStringLiteral("jan"), 1},  {QStringLiteral("january"), 1},   {QStringLiteral("feb"), 2},
        {QStringLiteral("february"), 2}, {QStringLiteral("mar"), 3},   {QStringLiteral("march"), 3},
        {QStringLiteral("apr"), 4},  {QStringLiteral("april"), 4},     {QStringLiteral("may"), 5},
        {QStringLiteral("jun"), 6},  {QStringLiteral("june"), 6},      {QStringLiteral("jul"), 7},
        {QStringLiteral("july"), 7}, {QStringLiteral("aug"), 8},       {QStringLiteral("august"), 8},
        {QStringLiteral("sep"), 9},  {QStringLiteral("sept"), 9},      {QStringLiteral("september"), 9},
        {QStringLiteral("oct"), 10}, {QStringLiteral("october"), 10},  {QStringLiteral("nov"), 11},
        {QStringLiteral("november"), 11}, {QStringLiteral("dec"), 12}, {QStringLiteral("december"), 12},
    };
    return table;
}

// A whole number written in ASCII digits only.
std::optional<int> wholeNumber(const QString& text) {
    // Nine digits at most keeps the value at 999999999 or below, which fits an int, so the
    // multiplication further down cannot overflow.
    if (text.isEmpty() || text.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// The units of "in N …"; a week is seven days.
enum class InUnit { minute, hour, day, week, month };

// `unit` is written only when the word is found; on false it keeps the caller's value.
bool isUnit(const QString& word, InUnit& unit) {
    static const QHash<QString, InUnit> units{
        {QStringLiteral("min"), InUnit::minute},   {QStringLiteral("mins"), InUnit::minute},
        {QStringLiteral("minute"), InUnit::minute}, {QStringLiteral("minutes"), InUnit::minute},
        {QStringLiteral("hour"), InUnit::hour},    {QStringLiteral("hours"), InUnit::hour},
        {QStringLiteral("hr"), InUnit::hour},      {QStringLiteral("hrs"), InUnit::hour},
        {QStringLiteral("day"), InUnit::day},      {QStringLiteral("days"), InUnit::day},
        {QStringLiteral("week"), InUnit::week},    {QStringLiteral("weeks"), InUnit::week},
        {QStringLiteral("month"), InUnit::month},  {QStringLiteral("months"), InUnit::month},
    };
    const auto found = units.constFind(word);
    if (found == units.constEnd())
        return false;
    unit = *found;
    return true;
}

// Words that lead up to a date and are left dangling when the date is taken out. parse() drops
// them from the end of the title only.
bool isTailWord(const QString& lower) {
    return lower == QLatin1String("at") || lower == QLatin1String("on") || lower == QLatin1String("by") ||
           lower == QLatin1String("due") || lower == QLatin1String("-");
}

} // namespace

// `now` is fixed here, so a parser kept past midnight goes on reading "today" as the day it was
// made.
TodoParser::TodoParser(QDateTime now, TodoCalendar calendar) : m_now(std::move(now)), m_calendar(std::move(calendar)) {}

QDateTime TodoParser::startOfToday() const {
    return m_calendar.startOfDay(m_now);
}

std::optional<int> TodoParser::weekdayNumber(const QString& word) {
    const auto found = weekdayTable().constFind(word);
    return found == weekdayTable().constEnd() ? std::nullopt : std::optional<int>(*found);
}

std::optional<int> TodoParser::monthNumber(const QString& word) {
    const auto found = monthTable().constFind(word);
    return found == monthTable().constEnd() ? std::nullopt : std::optional<int>(*found);
}

QDateTime TodoParser::nextWeekday(int weekday, bool todayCounts) const {
    const QDateTime today = startOfToday();
    // Adding 7 keeps the difference positive before the remainder is taken. On a Friday (6),
    // Monday (2) gives (2 - 6 + 7) % 7 = 3 days. The same weekday gives 0, which becomes 7 unless
    // today counts.
    int days = (weekday - m_calendar.weekday(today) + 7) % 7;
    if (days == 0 && !todayCounts)
        days = 7;
    return m_calendar.adding(today, Unit::day, days).value_or(today);
}

std::optional<QDateTime> TodoParser::monthDay(int month, int day) const {
    const int year = m_calendar.fields(m_now).year;
    std::optional<QDateTime> date = m_calendar.date(year, month, day);
    // Only a date that was found this year and has passed moves on a year: on 10 June, "3 may" is
    // next May. A day the calendar does not have this year gives none, and parse() then refuses
    // it.
    if (date && *date < startOfToday())
        date = m_calendar.date(year + 1, month, day);
    return date;
}

// Tests the shape alone, so that parse() can tell a mistyped date, which it refuses, from an
// ordinary word with hyphens, which it leaves in the title.
bool TodoParser::isoShaped(const QString& word) {
    const QStringList parts = word.split(QLatin1Char('-'));
    return parts.size() == 3 && parts[0].size() == 4 && !parts[1].isEmpty() && parts[1].size() <= 2 &&
           !parts[2].isEmpty() && parts[2].size() <= 2 &&
           std::ranges::all_of(word, [](QChar c) { return c.isDigit() || c == QLatin1Char('-'); });
}

std::optional<QDateTime> TodoParser::isoDate(const QString& word) const {
    const QStringList parts = word.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.size() != 3 || parts[0].size() != 4)
        return std::nullopt;
    const std::optional<int> year = wholeNumber(parts[0]);
    const std::optional<int> month = wholeNumber(parts[1]);
    const std::optional<int> day = wholeNumber(parts[2]);
    // A coarse check on month and day. 2027-02-30 passes it, and it is the calendar's date() that
    // decides on the length of the month.
    if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31)
        return std::nullopt;
    return m_calendar.date(*year, *month, *day);
}

// Expects a lower-case word. A bare number such as "5" is no clock time here: it needs am or pm,
// or a colon with two minute digits. parse() reads "at 5" by itself.
std::optional<TodoParser::Clock> TodoParser::clockTime(const QString& word) {
    if (word == QLatin1String("noon"))
        return Clock{12, 0};
    if (word == QLatin1String("midnight"))
        return Clock{0, 0};
    QString rest = word;
    std::optional<bool> afternoon;
    for (const auto& [suffix, pm] : {std::pair{QLatin1String("am"), false}, std::pair{QLatin1String("pm"), true},
                                     std::pair{QLatin1String("a.m."), false}, std::pair{QLatin1String("p.m."), true}}) {
        if (rest.endsWith(suffix)) {
            rest.chop(suffix.size());
            afternoon = pm;
            break;
        }
    }
    const QStringList parts = rest.split(QLatin1Char(':'));
    if (parts.size() > 2)
        return std::nullopt;
    const std::optional<int> hour = wholeNumber(parts[0]);
    if (!hour)
        return std::nullopt;
    int minute = 0;
    if (parts.size() == 2) {
        const std::optional<int> m = parts[1].size() == 2 ? wholeNumber(parts[1]) : std::nullopt;
        if (!m || *m > 59)
            return std::nullopt;
        minute = *m;
    }
    if (afternoon) {
        // Twelve is the odd one out on the 12-hour clock: "12am" is 0:00 and "12pm" is 12:00,
        // while "5pm" is 5 + 12 = 17:00. "0am" and "13pm" are refused.
        if (*hour < 1 || *hour > 12)
            return std::nullopt;
        if (*afternoon)
            return Clock{*hour == 12 ? 12 : *hour + 12, minute};
        return Clock{*hour == 12 ? 0 : *hour, minute};
    }
    if (parts.size() != 2 || *hour > 23)
        return std::nullopt;
    return Clock{*hour, minute};
}

TodoParser::Result TodoParser::parse(const QString& text) const {
    Result result;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const qsizetype count = words.size();
    // One flag per word, set once the word has been read as something other than title text.
    QList<bool> taken(count, false);
    // The words read as priority, tag or list, which hold whatever became of the date.
    QList<bool> marked(count, false);
    // A date was written that the calendar does not have.
    bool refused = false;
    // The last clock time read. It is joined to a day after the scan, so "5pm tomorrow" and
    // "tomorrow 5pm" come out the same.
    std::optional<Clock> pending;

    // Gives the word at j in lower case, or none past the end of the line, so the branches can
    // test one or two words ahead without checking the count.
    const auto lookAhead = [&](qsizetype j) -> std::optional<QString> {
        if (j >= count || taken[j])
            return std::nullopt;
        return todoTrimmedOf(words[j].toLower(), u",.");
    };
    const auto previousIs = [&](qsizetype i, auto&& test) {
        return i > 0 && test(words[i - 1].toLower());
    };

    // The order of the branches matters, as the first match wins. `after`, declared in the
    // condition for "every", stays in scope for the branches below it. A later date word replaces
    // an earlier one.
    for (qsizetype i = 0; i < count;) {
        const QString& w = words[i];
        // Only commas are trimmed, not full stops, because clockTime() needs the last stop of
        // "5p.m." to know the suffix.
        const QString k = todoTrimmedOf(w.toLower(), u",");
        qsizetype next = i + 1;

        // Priority.
        if (!w.isEmpty() && w.size() < 4 && std::ranges::all_of(w, [](QChar c) { return c == QLatin1Char('!'); })) {
            // One to three exclamation marks give priority 1 to 3. Four or more are ordinary text
            // and stay in the title.
            result.priority = int(w.size());
            taken[i] = marked[i] = true;
        } else if (w.size() > 1 && w.startsWith(QLatin1Char('#')) &&
                   std::all_of(w.begin() + 1, w.end(), [](QChar c) {
                       return c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_');
                   })) {
            result.tags.append(w.mid(1).toLower());
            taken[i] = marked[i] = true;
        } else if (w.size() > 1 && w.startsWith(QLatin1Char('@'))) {
            // The list name keeps its case, unlike tags, and the last one written wins.
            result.listName = w.mid(1);
            taken[i] = marked[i] = true;
        } else if (const std::optional<QString> after = lookAhead(i + 1);
                   k == QLatin1String("every") && after &&
                   (*after == QLatin1String("day") || *after == QLatin1String("weekday") ||
                    *after == QLatin1String("week") || *after == QLatin1String("month") ||
                    *after == QLatin1String("year") || weekdayNumber(*after))) {
            if (*after == QLatin1String("day"))
                result.repeats = TodoRepeat::daily;
            else if (*after == QLatin1String("weekday"))
                result.repeats = TodoRepeat::weekdays;
            else if (*after == QLatin1String("month"))
                result.repeats = TodoRepeat::monthly;
            else if (*after == QLatin1String("year"))
                result.repeats = TodoRepeat::yearly;
            else
                result.repeats = TodoRepeat::weekly;
            // A named weekday also sets the first due date, and today counts: "every monday"
            // written on a Monday starts today. A date read earlier in the line is kept.
            if (const std::optional<int> weekday = weekdayNumber(*after); weekday && !result.due)
                result.due = nextWeekday(*weekday, true);
            taken[i] = taken[i + 1] = true;
            next = i + 2;
        } else if (k == QLatin1String("today")) {
            result.due = startOfToday();
            taken[i] = true;
        } else if (k == QLatin1String("tonight")) {
            result.due = startOfToday();
            // Tonight means 20:00 only when no time has been read yet. "9pm tonight" keeps 21:00,
            // and in "tonight 9pm" the later word replaces 20:00.
            if (!pending)
                pending = Clock{20, 0};
            taken[i] = true;
        } else if (k == QLatin1String("tomorrow") || k == QLatin1String("tmrw") || k == QLatin1String("tmr")) {
            result.due = m_calendar.adding(startOfToday(), Unit::day, 1).value_or(startOfToday());
            taken[i] = true;
        } else if (k == QLatin1String("next") && after &&
                   (*after == QLatin1String("week") || *after == QLatin1String("month") || weekdayNumber(*after))) {
            if (*after == QLatin1String("week")) {
                // The Monday after today. On a Monday that is seven days ahead, never today.
                result.due = nextWeekday(2, false);
            } else if (*after == QLatin1String("month")) {
                const TodoCalendar::Fields f = m_calendar.fields(m_now);
                // The month is added to the 1st, a day that every month has, so on 31 January this
                // gives 1 February.
                const QDateTime first = m_calendar.date(f.year, f.month, 1).value_or(m_now);
                result.due = m_calendar.adding(first, Unit::month, 1).value_or(first);
            } else {
                // A week beyond the coming weekday: on a Wednesday, "next fri" is 2 + 7 = 9 days
                // ahead, while plain "fri" is 2.
                const QDateTime weekday = nextWeekday(*weekdayNumber(*after), false);
                result.due = m_calendar.adding(weekday, Unit::day, 7).value_or(weekday);
            }
            taken[i] = taken[i + 1] = true;
            next = i + 2;
        } else if (InUnit unit{}; k == QLatin1String("in") && after && wholeNumber(*after) &&
                                *wholeNumber(*after) >= 1 && *wholeNumber(*after) <= 999 && lookAhead(i + 2) &&
                                isUnit(*lookAhead(i + 2), unit) &&
                                [&] {
                                    // This runs as the last part of the condition and changes the
                                    // result only when the calendar can form the date. Otherwise
                                    // the words stay in the title. With n at most 999, the week
                                    // count reaches 6993 days.
                                    const int n = *wholeNumber(*after);
                                    const std::optional<QDateTime> d =
                                        unit == InUnit::minute  ? m_calendar.adding(m_now, Unit::minute, n)
                                        : unit == InUnit::hour  ? m_calendar.adding(m_now, Unit::hour, n)
                                        : unit == InUnit::day   ? m_calendar.adding(m_now, Unit::day, n)
                                        : unit == InUnit::week  ? m_calendar.adding(m_now, Unit::day, n * 7)
                                                                : m_calendar.adding(m_now, Unit::month, n);
                                    if (!d)
                                        return false;
                                    // Day and clock are stored apart and joined again after the
                                    // scan. At 23:30, "in 45 minutes" gives tomorrow as the day
                                    // and 0:15 as the time. Days, weeks and months leave the time
                                    // unset.
                                    result.due = m_calendar.startOfDay(*d);
                                    if (unit == InUnit::minute || unit == InUnit::hour) {
                                        const TodoCalendar::Fields f = m_calendar.fields(*d);
                                        pending = Clock{f.hour, f.minute};
                                    }
                                    return true;
                                }()) {
            taken[i] = taken[i + 1] = taken[i + 2] = true;
            next = i + 3;
        } else if (const std::optional<int> weekday = weekdayNumber(k)) {
            // A weekday's short name alone is that day too: the page's own example reads "fri 5pm".
            result.due = nextWeekday(*weekday, false);
            taken[i] = true;
            // The lead-in word is taken here because it may stand at the front, where the trimming
            // at the end of the title does not reach: "on fri call mum" becomes "call mum".
            if (previousIs(i, [](const QString& p) {
                    return p == QLatin1String("on") || p == QLatin1String("by") || p == QLatin1String("due");
                }))
                taken[i - 1] = true;
        } else if (const std::optional<int> hour = wholeNumber(k);
                   hour && *hour <= 23 && previousIs(i, [](const QString& p) { return p == QLatin1String("at"); })) {
            // After "at", a bare hour from 1 to 7 is read as afternoon: "at 5" is 17:00, "at 8" is
            // 8:00 and "at 0" is midnight.
            pending = Clock{*hour >= 1 && *hour <= 7 ? *hour + 12 : *hour, 0};
            taken[i - 1] = taken[i] = true;
        } else if (const std::optional<Clock> clock = clockTime(k)) {
            pending = clock;
            taken[i] = true;
            if (previousIs(i, [](const QString& p) { return p == QLatin1String("at"); }))
                taken[i - 1] = true;
        } else if (const std::optional<int> month = monthNumber(k); month && after && wholeNumber(*after) &&
                                                                    *wholeNumber(*after) >= 1 &&
                                                                    *wholeNumber(*after) <= 31) {
            if (const std::optional<QDateTime> date = monthDay(*month, *wholeNumber(*after))) {
                result.due = date;
                taken[i] = taken[i + 1] = true;
            } else {
                // Once set, this stays set for the whole line, even if another date in it can be
                // read.
                refused = true;
            }
            next = i + 2;
        } else if (const std::optional<int> day = wholeNumber(k);
                   day && *day >= 1 && *day <= 31 && after && monthNumber(*after)) {
            if (const std::optional<QDateTime> date = monthDay(*monthNumber(*after), *day)) {
                result.due = date;
                taken[i] = taken[i + 1] = true;
            } else {
                refused = true;
            }
            next = i + 2;
        } else if (isoShaped(k)) {
            if (const std::optional<QDateTime> date = isoDate(k)) {
                result.due = date;
                taken[i] = true;
            } else {
                refused = true;
            }
        }
        i = next;
    }

    // "pay rent 31 feb 5pm !!" gives the title "pay rent 31 feb 5pm" with priority 2 and no due
    // date. Returning from here also discards the pending 17:00.
    if (refused) {
        // A date that does not exist ("31 feb") is no reason to fall back on today or tomorrow at the
        // time given, or on a repeat from today: the to-do gets no date, and every word of its text
        // but the tags, list and priority stays in the title, where the user sees what was not read.
        result.due.reset();
        result.hasTime = false;
        result.repeats.reset();
        QStringList kept;
        for (qsizetype i = 0; i < count; ++i) {
            if (!marked[i])
                kept.append(words[i]);
        }
        result.title = todoTrimmedOf(kept.join(QLatin1Char(' ')), u" \t");
        if (result.title.isEmpty())
            result.title = todoTrimmedOf(text, u" \t");
        return result;
    }
    if (pending) {
        if (!result.due) {
            // With no day named, the time means its next occurrence: at 18:00, "5pm" is tomorrow
            // and "7pm" is today. A time equal to now still counts as today.
            std::optional<QDateTime> c = m_calendar.atTime(m_now, pending->hour, pending->minute);
            if (c && *c < m_now) {
                // The next day at the same wall time, formed afresh so a changed offset is honoured.
                const std::optional<QDateTime> tomorrow = m_calendar.adding(startOfToday(), Unit::day, 1);
                c = tomorrow ? m_calendar.atTime(*tomorrow, pending->hour, pending->minute) : std::nullopt;
            }
            if (c) {
                result.due = c;
                result.hasTime = true;
            }
        } else if (const std::optional<QDateTime> c = m_calendar.atTime(*result.due, pending->hour, pending->minute)) {
            // A named day is kept even when the time on it has passed: "today 9am" written at noon
            // is due at 9:00 today.
            result.due = c;
            result.hasTime = true;
        }
    }
    // Must come after the clock time is placed. Set earlier, today would count as a named day, and
    // "every day 5pm" written at 18:00 would start in the past instead of tomorrow.
    if (result.repeats && !result.due)
        result.due = startOfToday();

    QStringList left;
    for (qsizetype i = 0; i < count; ++i) {
        if (!taken[i])
            left.append(words[i]);
    }
    // "lunch on 5 may" leaves "lunch on", which becomes "lunch".
    while (!left.isEmpty() && isTailWord(left.last().toLower()))
        left.removeLast();
    result.title = todoTrimmedOf(left.join(QLatin1Char(' ')), u" \t");
    // A line made up entirely of recognised words keeps its whole text as the title: "tomorrow
    // 5pm" is both the title and the due date. Blank text leaves the title empty.
    if (result.title.isEmpty())
        result.title = todoTrimmedOf(text, u" \t");
    return result;
}

} // namespace talvorn
