/*
 * Turns iCalendar files on disk into the events of a time window and the open to-dos, and rewrites
 * a to-do's text as completed. The bytes of a file go through `components`, which joins folded
 * lines and gathers VEVENT and VTODO blocks; `parseEvents` and `parseReminders` then read times,
 * durations and repeat rules out of their properties. Repeats are expanded here by `occurrences`,
 * after which excluded and replaced starts are taken out. Files are read afresh on each call, so
 * the object holds no parsed state; `watch` merely tells the caller that it should read again.
 */
#include "platform/calendar/IcsCalendar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QSet>
#include <QTimeZone>
#include <algorithm>

namespace talvorn::platform {

namespace {

// Files larger than this are no calendar a person keeps by hand or by Evolution.
constexpr qint64 largestFile = 32 * 1024 * 1024;

// One unfolded content line. Names and parameter names are upper case, while the value keeps its
// escapes, because dates, rules and URLs come through the same type and only free text is
// unescaped later. An empty name marks a line that had no colon.
struct Property {
    QString name;
    QHash<QString, QString> parameters;
    QString value;
};

// One VEVENT or VTODO with its properties in file order. Repeated names are kept, since a property
// such as EXDATE may appear more than once.
struct Component {
    QString kind;
    QList<Property> properties;

    // Gives the first property of that name, which must be passed in upper case to match. The
    // pointer reaches into `properties`, so it lasts only as long as this component stays in place
    // and unchanged.
    const Property* find(const QString& name) const {
        for (const Property& property : properties) {
            if (property.name == name)
                return &property;
        }
        return nullptr;
    }
    // A missing property and an empty one look the same here; use `find` where the difference
    // matters.
    QString text(const QString& name) const {
        const Property* property = find(name);
        return property ? property->value : QString();
    }
};

// Undoes the escapes of iCalendar text: `Room 1\, left\nfloor 2` becomes "Room 1, left", a line
// break and "floor 2". A lone backslash at the very end is kept as it is.
QString unescaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        // Stepping past the escaped character keeps it from being read twice: two backslashes
        // followed by "n" give one backslash and an "n", not a line break.
        const QChar next = value.at(++i);
        out += (next == QLatin1Char('n') || next == QLatin1Char('N')) ? QChar(QLatin1Char('\n')) : next;
    }
    return out;
}

// Splits a line into its parts: `DTSTART;TZID="Europe/Paris":20300105T090000` gives the name
// DTSTART, the parameter TZID with its quotes removed, and the rest as the value. Without a colon
// the property comes back empty, and `components` drops it.
Property parseLine(const QString& line) {
    Property property;
    // The name and parameters end at the first colon outside quotes.
    bool quoted = false;
    qsizetype colon = -1;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && line.at(i) == QLatin1Char(':')) {
            colon = i;
            break;
        }
    }
    if (colon < 0)
        return property;
    const QStringList head = line.left(colon).split(QLatin1Char(';'));
    property.name = head.first().toUpper();
    for (qsizetype i = 1; i < head.size(); ++i) {
        const qsizetype equals = head.at(i).indexOf(QLatin1Char('='));
        // A parameter with no equals sign, or with nothing before it, is passed over and the rest
        // of the line still counts.
        if (equals <= 0)
            continue;
        QString value = head.at(i).mid(equals + 1);
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        property.parameters.insert(head.at(i).left(equals).toUpper(), value);
    }
    property.value = line.mid(colon + 1);
    return property;
}

// The VEVENT and VTODO components of a file, their own properties only (alarms inside are skipped).
QList<Component> components(const QByteArray& bytes) {
    QStringList lines;
    for (const QByteArray& raw : bytes.split('\n')) {
        QString line = QString::fromUtf8(raw);
        // The carriage return has to go before lines are joined, or it would stay in the middle of
        // a folded value.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // A line that starts with a space or tab continues the one before; just that one character
        // is removed, so further spaces belong to the value. At the very start of the file there
        // is nothing to continue, and the line stands alone.
        if ((line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t'))) && !lines.isEmpty())
            lines.last() += line.mid(1);
        else
            lines.append(line);
    }
    QList<Component> found;
    std::optional<Component> current;
    // Depth of the blocks open inside the current component. While it is above zero, properties
    // are ignored; otherwise an alarm's DESCRIPTION could pass for the notes of an event that has
    // none.
    int nested = 0;
    for (const QString& line : lines) {
        const Property property = parseLine(line);
        if (property.name == QLatin1String("BEGIN")) {
            const QString kind = property.value.trimmed().toUpper();
            // Outside an event or to-do, other blocks are not entered, so the DTSTART lines of a
            // VTIMEZONE are never collected. Inside one, any BEGIN just adds to the depth.
            if (current)
                ++nested;
            else if (kind == QLatin1String("VEVENT") || kind == QLatin1String("VTODO"))
                current = Component{kind, {}};
        } else if (property.name == QLatin1String("END")) {
            // Blocks are closed by depth, not by name. An END with no current component, such as
            // the one for VCALENDAR, does nothing, and a component the file never closes is not
            // returned.
            if (current && nested > 0)
                --nested;
            else if (current) {
                found.append(std::move(*current));
                current.reset();
            }
        } else if (current && nested == 0 && !property.name.isEmpty()) {
            current->properties.append(property);
        }
    }
    return found;
}

// A moment read from a property. With `date` set the value named a whole day, and `time` is local
// midnight at its start.
struct When {
    QDateTime time;
    bool date = false;
};

// Reads the forms a time can take: a bare day, a UTC time ending in Z, a clock time in the zone
// named by TZID, or a clock time with no zone, taken as local. Text that fits none of them gives
// nullopt, and callers then go on without the value.
std::optional<When> parseWhen(const QString& value, const QHash<QString, QString>& parameters) {
    const QString text = value.trimmed();
    // The length test catches days written without VALUE=DATE, which matters for UNTIL, as
    // `parseRule` has no parameters to hand over.
    if (text.size() == 8 || parameters.value(QStringLiteral("VALUE")).compare(QLatin1String("DATE"), Qt::CaseInsensitive) == 0) {
        const QDate date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            return std::nullopt;
        return When{QDateTime(date, QTime(0, 0)), true};
    }
    const bool utc = text.endsWith(QLatin1Char('Z'));
    const QDateTime local = QDateTime::fromString(utc ? text.chopped(1) : text, QStringLiteral("yyyyMMdd'T'HHmmss"));
    if (!local.isValid())
        return std::nullopt;
    if (utc)
        return When{QDateTime(local.date(), local.time(), QTimeZone::utc()), false};
    const QString zone = parameters.value(QStringLiteral("TZID"));
    if (!zone.isEmpty()) {
        // A zone name Qt doesn't know falls through to local time, so the event is still shown
        // instead of being lost.
        const QTimeZone timeZone(zone.toUtf8());
        if (timeZone.isValid())
            return When{QDateTime(local.date(), local.time(), timeZone), false};
    }
    return When{local, false};
}

// "PT1H30M", "P1D", "-PT15M" as seconds.
std::optional<qint64> parseDuration(const QString& value) {
    QString text = value.trimmed().toUpper();
    qint64 sign = 1;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        sign = text.startsWith(QLatin1Char('-')) ? -1 : 1;
        text.remove(0, 1);
    }
    if (!text.startsWith(QLatin1Char('P')))
        return std::nullopt;
    // Each number is multiplied by the unit letter after it and added up: "P1DT1H30M" gives 86400
    // + 3600 + 1800 = 91800.
    qint64 seconds = 0;
    qint64 number = 0;
    bool digits = false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit()) {
            number = number * 10 + c.digitValue();
            digits = true;
            continue;
        }
        const qint64 unit = c == QLatin1Char('W')   ? 604800
                            : c == QLatin1Char('D') ? 86400
                            : c == QLatin1Char('H') ? 3600
                            : c == QLatin1Char('M') ? 60
                            : c == QLatin1Char('S') ? 1
                                                    : 0;
        if (c == QLatin1Char('T'))
            continue;
        // An unknown letter or a unit without a number, as in "PTH", makes the whole duration
        // unreadable, and `parseEvents` then keeps its default length.
        if (!unit || !digits)
            return std::nullopt;
        seconds += number * unit;
        number = 0;
        digits = false;
    }
    return sign * seconds;
}

// Gathers the times of every property of this name, each of which may hold several separated by
// commas. The parts share their property's parameters, so one TZID applies to the whole line;
// unreadable parts are left out.
QList<When> parseWhenList(const Component& component, const QString& name) {
    QList<When> list;
    for (const Property& property : component.properties) {
        if (property.name != name)
            continue;
        for (const QString& part : property.value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (std::optional<When> when = parseWhen(part, property.parameters))
                list.append(*when);
        }
    }
    return list;
}

// The part of a repeat rule that `occurrences` can follow. `interval` is at least 1, `until` is
// itself still allowed as a start, and `weekdays` runs from 1 for Monday to 7 for Sunday and is
// filled for weekly rules only.
struct Rule {
    QString frequency;
    int interval = 1;
    std::optional<int> count;
    std::optional<QDateTime> until;
    QList<int> weekdays;
};

// Gives nullopt for a rule that can't be followed, which `parseEvents` treats as an event that
// happens once. Keys not named here are ignored.
std::optional<Rule> parseRule(const QString& value) {
    Rule rule;
    for (const QString& part : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString key = part.section(QLatin1Char('='), 0, 0).toUpper();
        const QString setting = part.section(QLatin1Char('='), 1);
        if (key == QLatin1String("FREQ")) {
            rule.frequency = setting.toUpper();
        } else if (key == QLatin1String("INTERVAL")) {
            // `toInt` gives 0 for unreadable text. An interval of 0 would divide by zero in
            // `occurrences`, so it is raised to 1.
            rule.interval = std::max(1, setting.toInt());
        } else if (key == QLatin1String("COUNT")) {
            rule.count = std::max(0, setting.toInt());
        } else if (key == QLatin1String("UNTIL")) {
            // An UNTIL that names a day includes all of it: its midnight is moved to 23:59:59.999,
            // so a 09:00 occurrence on that day still counts.
            if (std::optional<When> until = parseWhen(setting, {}))
                rule.until = until->date ? until->time.addDays(1).addMSecs(-1) : until->time;
        } else if (key == QLatin1String("BYDAY")) {
            static const QStringList days{"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
            for (const QString& day : setting.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                // The last two letters name the day, so a number in front, as in "2TU", doesn't
                // hide it. Unknown names are skipped.
                const qsizetype index = days.indexOf(day.right(2).toUpper());
                if (index >= 0)
                    rule.weekdays.append(int(index) + 1);
            }
        } else if (key == QLatin1String("BYMONTHDAY") || key == QLatin1String("BYSETPOS") ||
                   key == QLatin1String("BYMONTH") || key == QLatin1String("BYYEARDAY") ||
                   key == QLatin1String("BYWEEKNO") || key == QLatin1String("BYHOUR") || key == QLatin1String("BYMINUTE")) {
            // A rule this reader cannot follow gives the first occurrence only, rather than wrong days.
            return std::nullopt;
        }
    }
    static const QStringList known{"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};
    // Weekdays in a monthly or yearly rule pick days such as the second Tuesday, which
    // `occurrences` can't step through, so those rules are refused along with a missing or unknown
    // frequency.
    if (!known.contains(rule.frequency) || (!rule.weekdays.isEmpty() && rule.frequency != QLatin1String("WEEKLY")))
        return std::nullopt;
    return rule;
}

// The starts a rule gives from `first`, in order, while before `end`; without a count the steps well
// before `from` are passed over, so a rule begun years ago still reaches today.
QList<QDateTime> occurrences(const QDateTime& first, const Rule& rule, const QDateTime& from, const QDateTime& end) {
    QList<QDateTime> starts;
    int counted = 0;
    qint64 firstStep = 0;
    // With a count, the walk has to begin at `first`, since occurrences long before the window use
    // up the count too.
    if (!rule.count && from > first) {
        const qint64 days = first.date().daysTo(from.date());
        const qint64 period = rule.frequency == QLatin1String("DAILY")    ? 1
                              : rule.frequency == QLatin1String("WEEKLY") ? 7
                              : rule.frequency == QLatin1String("MONTHLY") ? 28
                                                                          : 365;
        firstStep = std::max<qint64>(0, days / (period * rule.interval) - 2);
    }
    // Takes one candidate and says whether to go on. A start before `first` is passed over without
    // being counted: a series begun on a Wednesday with MO,WE,FR has no Monday in its first week.
    // Reaching the until, the count or `end` stops the walk for good, which is right only because
    // candidates arrive in ascending order. Starts before `from` may be returned as well, so the
    // caller must still check the window.
    const auto take = [&](const QDateTime& start) {
        if (start < first)
            return true;
        if ((rule.until && start > *rule.until) || (rule.count && counted >= *rule.count) || start >= end)
            return false;
        ++counted;
        starts.append(start);
        return counted < IcsCalendar::occurrencesAtMost;
    };
    // Steps are limited as well as starts, because a step can yield no start at all, as when a
    // month lacks the day.
    for (qint64 step = firstStep; step < firstStep + IcsCalendar::occurrencesAtMost; ++step) {
        const qint64 n = step * rule.interval;
        if (rule.frequency == QLatin1String("DAILY")) {
            // `addDays` keeps the clock time in the zone of `first`, so a 09:00 event stays at
            // 09:00 when daylight saving changes.
            if (!take(first.addDays(n)))
                break;
        } else if (rule.frequency == QLatin1String("WEEKLY")) {
            const QDateTime week = first.addDays(7 * n);
            if (rule.weekdays.isEmpty()) {
                if (!take(week))
                    break;
                continue;
            }
            // The week starts on Monday; its chosen days in order.
            const QDateTime monday = week.addDays(1 - week.date().dayOfWeek());
            bool more = true;
            QList<int> days = rule.weekdays;
            // The rule keeps its days in the order written. Unsorted, "FR,MO" could stop at a
            // Friday past the limit and lose the Monday before it.
            std::sort(days.begin(), days.end());
            for (int day : days) {
                // The inner break leaves just the loop over the days; `more` carries the stop out
                // to the loop over the weeks.
                if (!(more = take(monday.addDays(day - 1))))
                    break;
            }
            if (!more)
                break;
        } else if (rule.frequency == QLatin1String("MONTHLY")) {
            // Counted from `first` each time, never from the previous month. `addMonths` moves a
            // missing day to the month's end, so 31 January gives the end of February; stepping on
            // from there would never get back to the 31st.
            const QDateTime month = first.addMonths(int(n));
            // A 31st in a shorter month is skipped, not moved.
            if (month.date().day() != first.date().day())
                continue;
            if (!take(month))
                break;
        } else {
            const QDateTime year = first.addYears(int(n));
            // `addYears` turns 29 February into the 28th in a common year, so such an event
            // appears in leap years only.
            if (year.date().day() != first.date().day())
                continue;
            if (!take(year))
                break;
        }
        if (starts.size() >= IcsCalendar::occurrencesAtMost)
            break;
    }
    return starts;
}

// Free text with its escapes undone and its outer whitespace removed. Blank text counts as
// missing.
std::optional<QString> optionalText(const Component& component, const QString& name) {
    const QString text = unescaped(component.text(name)).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Tells the occurrences of a series apart by adding the start to the UID. The start is written in
// UTC, so the same moment gives the same id in any zone: 09:00 at UTC+1 ends in T080000Z.
QString occurrenceId(const QString& uid, const QDateTime& start) {
    return uid + QLatin1Char('/') + start.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
}

// A missing, oversized or unopenable file gives empty bytes, which parse to no components. To the
// callers it looks like an empty calendar, not an error.
QByteArray readFile(const QString& path) {
    QFile file(path);
    if (file.size() > largestFile || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Calls `changed` when one of the files, or something in their folders, changes. The connections
// belong to `m_watcher`, so destroying the watch ends the calls, and the captured `this` doesn't
// outlive it.
class FilesWatch final : public CalendarStore::Watch {
public:
    FilesWatch(const QStringList& files, std::function<void()> changed) {
        // The folders too: Evolution replaces its file by renaming a new one over it.
        QStringList paths;
        for (const QString& file : files) {
            // The watcher can take only paths that exist. A file not yet created is still noticed
            // through its folder, provided that folder is there.
            if (QFileInfo::exists(file))
                paths << file;
            if (QFileInfo::exists(QFileInfo(file).absolutePath()))
                paths << QFileInfo(file).absolutePath();
        }
        paths.removeDuplicates();
        if (!paths.isEmpty())
            m_watcher.addPaths(paths);
        const auto tell = [this, changed = std::move(changed), files](const QString&) {
            for (const QString& file : files) {
                // A file that is removed or replaced drops out of the watcher. It has to be added
                // again before `changed` runs, or later writes to the new file in place would go
                // unheard.
                if (QFileInfo::exists(file) && !m_watcher.files().contains(file))
                    m_watcher.addPath(file);
            }
            // Folder signals also come for unrelated files, so this may be called when no calendar
            // has changed.
            changed();
        };
        QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_watcher, tell);
        QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher, tell);
    }

private:
    QFileSystemWatcher m_watcher;
};

} // namespace

IcsCalendar::IcsCalendar(QStringList calendarFiles, QStringList taskFiles)
    : m_calendarFiles(std::move(calendarFiles))
    , m_taskFiles(std::move(taskFiles)) {}

// Only builds the paths below `dataFolder`. Whether the files exist is asked later, by
// `hasCalendars` and `hasTaskLists`.
IcsCalendar IcsCalendar::evolutionLocal(const QString& dataFolder) {
    const QDir data(dataFolder);
    return IcsCalendar({data.filePath(QStringLiteral("evolution/calendar/system/calendar.ics"))},
                       {data.filePath(QStringLiteral("evolution/tasks/system/tasks.ics"))});
}

// One existing file is enough. The disk is asked on every call, so a calendar created later is
// found.
bool IcsCalendar::hasCalendars() const {
    return std::any_of(m_calendarFiles.begin(), m_calendarFiles.end(), [](const QString& f) { return QFileInfo(f).isFile(); });
}

bool IcsCalendar::hasTaskLists() const {
    return std::any_of(m_taskFiles.begin(), m_taskFiles.end(), [](const QString& f) { return QFileInfo(f).isFile(); });
}

// Events come file by file and are not sorted by time across or within files. An unreadable file
// adds nothing and doesn't fail the call.
std::expected<QList<CalendarStore::Event>, PlatformError> IcsCalendar::events(const QDateTime& start,
                                                                              const QDateTime& end) const {
    QList<Event> events;
    for (const QString& file : m_calendarFiles)
        events += parseEvents(readFile(file), start, end);
    return events;
}

std::expected<QList<CalendarStore::Reminder>, PlatformError> IcsCalendar::reminders(const QDateTime& end) const {
    QList<Reminder> reminders;
    for (const QString& file : m_taskFiles)
        reminders += parseReminders(readFile(file), end);
    return reminders;
}

// Refuses every id and leaves the files untouched; the message is written for the person using the
// app.
std::expected<void, PlatformError> IcsCalendar::markDone(const QString&) {
    return std::unexpected(PlatformError{
        QStringLiteral("This to-do list can only be read here while Evolution's data server is not running. "
                       "Mark the to-do done in your calendar app.")});
}

// One watch covers calendars and to-do lists together, so the callback can't tell which kind
// changed.
std::unique_ptr<CalendarStore::Watch> IcsCalendar::watch(std::function<void()> changed) {
    return std::make_unique<FilesWatch>(m_calendarFiles + m_taskFiles, std::move(changed));
}

// Works in two passes, because a changed occurrence may stand before or after its series in the
// file: the replaced starts must be known before any series is expanded. An event belongs to the
// window if it overlaps it, with `windowEnd` itself outside.
QList<CalendarStore::Event> IcsCalendar::parseEvents(const QByteArray& text, const QDateTime& windowStart,
                                                     const QDateTime& windowEnd) {
    const QList<Component> all = components(text);
    // Changed occurrences, by UID and the start they replace.
    QMultiHash<QString, QDateTime> replaced;
    for (const Component& c : all) {
        if (c.kind != QLatin1String("VEVENT"))
            continue;
        if (const Property* id = c.find(QStringLiteral("RECURRENCE-ID"))) {
            if (const std::optional<When> when = parseWhen(id->value, id->parameters))
                replaced.insert(c.text(QStringLiteral("UID")), when->time);
        }
    }
    QList<Event> events;
    for (const Component& c : all) {
        if (c.kind != QLatin1String("VEVENT"))
            continue;
        const Property* startProperty = c.find(QStringLiteral("DTSTART"));
        const std::optional<When> start = startProperty ? parseWhen(startProperty->value, startProperty->parameters) : std::nullopt;
        if (!start)
            continue;
        // The length when the file gives none: a whole day for a date, no time at all for a clock
        // time.
        qint64 length = start->date ? 86400 : 0;
        if (const Property* endProperty = c.find(QStringLiteral("DTEND"))) {
            // DTEND goes before DURATION, and an end earlier than the start counts as zero length.
            // For days the end is the first day no longer included, so an end two days after the
            // start gives 172800 seconds.
            if (const std::optional<When> end = parseWhen(endProperty->value, endProperty->parameters))
                length = std::max<qint64>(0, start->time.secsTo(end->time));
        } else if (const std::optional<qint64> duration = parseDuration(c.text(QStringLiteral("DURATION")))) {
            length = std::max<qint64>(0, *duration);
        }
        const QString uid = c.text(QStringLiteral("UID")).trimmed();
        // Holds what every occurrence shares; start, end and id are filled in for each copy below.
        Event base;
        base.title = optionalText(c, QStringLiteral("SUMMARY")).value_or(QString());
        base.allDay = start->date;
        base.location = optionalText(c, QStringLiteral("LOCATION"));
        base.notes = optionalText(c, QStringLiteral("DESCRIPTION"));
        if (const std::optional<QString> url = optionalText(c, QStringLiteral("URL"))) {
            const QUrl parsed(*url, QUrl::StrictMode);
            if (parsed.isValid())
                base.url = parsed;
        }
        // A changed occurrence stands on its own with its own DTSTART. Any rule it carries is
        // ignored, or it would start a second series.
        const bool isOverride = c.find(QStringLiteral("RECURRENCE-ID")) != nullptr;
        const std::optional<Rule> rule =
            isOverride || !c.find(QStringLiteral("RRULE")) ? std::nullopt : parseRule(c.text(QStringLiteral("RRULE")));
        // The one start that remains when there is no rule, or none that can be followed.
        QList<QDateTime> starts{start->time};
        if (rule) {
            // The longest occurrence that could still reach into the window starts this much before it.
            starts = occurrences(start->time, *rule, windowStart.addSecs(-length - 86400), windowEnd);
            // Compared as moments, so an EXDATE in UTC also removes a start written in another
            // zone. Removal comes after expansion, so an excluded start still uses up one of the
            // rule's COUNT.
            QSet<qint64> excluded;
            for (const When& when : parseWhenList(c, QStringLiteral("EXDATE")))
                excluded.insert(when.time.toMSecsSinceEpoch());
            // When a weekly 09:00 meeting is moved once to 11:00, the 09:00 start is dropped from
            // the series here, and the changed component brings in the 11:00 one by itself.
            const QList<QDateTime> changed = replaced.values(uid);
            starts.removeIf([&](const QDateTime& s) {
                return excluded.contains(s.toMSecsSinceEpoch()) ||
                       std::any_of(changed.begin(), changed.end(), [&](const QDateTime& r) { return r == s; });
            });
        }
        for (const QDateTime& occurrence : starts) {
            Event event = base;
            event.start = occurrence;
            event.end = occurrence.addSecs(length);
            // With a window from 09:00 to 17:00, an event from 08:00 to 09:00 is out, one of zero
            // length at 09:00 is in, and one starting at 17:00 is out. Zero length needs its own
            // test, since such an event never ends after its start.
            if (!(event.end > windowStart || (length == 0 && event.start >= windowStart)) || event.start >= windowEnd)
                continue;
            const bool repeats = rule.has_value() || isOverride;
            event.id = uid.isEmpty() ? QString() : repeats ? occurrenceId(uid, occurrence) : uid;
            // A moved occurrence is named by the start it replaces, not its new one, so its id
            // stays the same however often it is moved.
            if (isOverride) {
                const Property* id = c.find(QStringLiteral("RECURRENCE-ID"));
                if (const std::optional<When> original = parseWhen(id->value, id->parameters))
                    event.id = occurrenceId(uid, original->time);
            }
            events.append(event);
        }
    }
    return events;
}

// Builds one event from the first VEVENT of `component`, for a caller that already knows when the
// occurrence starts and ends. No rule is expanded, and DTSTART is read only to see whether the
// event is all day. Without a VEVENT the result is nullopt.
std::optional<CalendarStore::Event> IcsCalendar::occurrence(const QByteArray& component, const QDateTime& start,
                                                            const QDateTime& end) {
    for (const Component& c : components(component)) {
        if (c.kind != QLatin1String("VEVENT"))
            continue;
        Event event;
        event.title = optionalText(c, QStringLiteral("SUMMARY")).value_or(QString());
        event.start = start;
        event.end = end;
        if (const Property* startProperty = c.find(QStringLiteral("DTSTART"))) {
            const std::optional<When> when = parseWhen(startProperty->value, startProperty->parameters);
            event.allDay = when && when->date;
        }
        event.location = optionalText(c, QStringLiteral("LOCATION"));
        event.notes = optionalText(c, QStringLiteral("DESCRIPTION"));
        if (const std::optional<QString> url = optionalText(c, QStringLiteral("URL"))) {
            const QUrl parsed(*url, QUrl::StrictMode);
            if (parsed.isValid())
                event.url = parsed;
        }
        const QString uid = c.text(QStringLiteral("UID")).trimmed();
        // Any sign of a series adds the start to the id; a single event keeps its bare UID, as in
        // `parseEvents`.
        const bool repeats = c.find(QStringLiteral("RRULE")) || c.find(QStringLiteral("RDATE")) ||
                             c.find(QStringLiteral("RECURRENCE-ID"));
        event.id = uid.isEmpty() ? QString() : repeats ? occurrenceId(uid, start) : uid;
        return event;
    }
    return std::nullopt;
}

// Returns the text with the to-do marked as done at `now`. Old status lines are left out, three
// new ones are written right after BEGIN:VTODO, and the other properties pass through in their
// order. Lines come out unfolded and ending in CRLF. Nothing is saved here; that is up to the
// caller.
QByteArray IcsCalendar::completed(const QByteArray& todo, const QDateTime& now) {
    // Unfolded first, so that a folded old value goes with its property.
    QByteArray text = todo;
    // The CRLF forms go first: replacing "\n " before them would leave a stray carriage return
    // inside the value.
    text.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
    QByteArray out;
    // The components around the line: only the to-do's own properties change, never an alarm's.
    QList<QByteArray> open;
    bool marked = false;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Splitting text that ends in a line break leaves an empty last piece, which would
        // otherwise be written as a blank line.
        if (line.isEmpty())
            continue;
        // The name ends at whichever comes first, colon or semicolon, so a STATUS or COMPLETED
        // line with parameters is recognised too.
        qsizetype nameEnd = line.size();
        for (const char separator : {':', ';'}) {
            if (const qsizetype at = line.indexOf(separator); at >= 0)
                nameEnd = std::min(nameEnd, at);
        }
        const QByteArray name = line.left(nameEnd).trimmed().toUpper();
        const QByteArray value = line.mid(line.indexOf(':') + 1).trimmed().toUpper();
        if (name == "END") {
            // An END closes what it names, and anything left open inside it.
            if (const qsizetype at = open.lastIndexOf(value); at >= 0)
                open.resize(at);
        } else if (name != "BEGIN" && !open.isEmpty() && open.last() == "VTODO" &&
                   (name == "STATUS" || name == "PERCENT-COMPLETE" || name == "COMPLETED")) {
            // Dropping the old line instead of editing it leaves one value of each, whether the
            // to-do had none before or several.
            continue;
        }
        out += line + "\r\n";
        if (name == "BEGIN") {
            open.append(value);
            // Written first, before anything the to-do holds.
            if (value == "VTODO" && !marked) {
                out += "STATUS:COMPLETED\r\nPERCENT-COMPLETE:100\r\nCOMPLETED:" +
                       now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1() + "\r\n";
                marked = true;
            }
        }
    }
    return out;
}

// Lists the to-dos still open and due before `end`. A COMPLETED time or a STATUS of COMPLETED or
// CANCELLED is each enough to leave one out. Repeat rules are not expanded, so a to-do appears
// once.
QList<CalendarStore::Reminder> IcsCalendar::parseReminders(const QByteArray& text, const QDateTime& end) {
    QList<Reminder> reminders;
    for (const Component& c : components(text)) {
        if (c.kind != QLatin1String("VTODO") || c.find(QStringLiteral("COMPLETED")) ||
            c.text(QStringLiteral("STATUS")).trimmed().toUpper() == QLatin1String("COMPLETED") ||
            c.text(QStringLiteral("STATUS")).trimmed().toUpper() == QLatin1String("CANCELLED"))
            continue;
        Reminder reminder;
        reminder.id = c.text(QStringLiteral("UID")).trimmed();
        reminder.title = optionalText(c, QStringLiteral("SUMMARY")).value_or(QString());
        if (const Property* due = c.find(QStringLiteral("DUE"))) {
            if (const std::optional<When> when = parseWhen(due->value, due->parameters))
                reminder.due = when->time;
        }
        // Overdue to-dos stay in, and so do those with no due time or an unreadable one; a to-do
        // due exactly at `end` is left out.
        if (reminder.due && *reminder.due >= end)
            continue;
        reminders.append(reminder);
    }
    return reminders;
}

} // namespace talvorn::platform
