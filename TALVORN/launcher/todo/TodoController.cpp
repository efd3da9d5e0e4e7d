/*
 * Keeps the to-do library in memory and changes it along one path: an edit finds its target, hands
 * commit() a function that alters a copy, and commit() swaps the copy in, writes it to the
 * defaults, signals changed() and asks for a reminder pass. The grouped and today queries judge
 * items against m_published, which moves on load and tick, while edits stamp items with the live
 * clock. Reminders follow on a single-shot timer whose pass rebuilds the pending set from the
 * library. m_removed holds the last deletion for one undo.
 */
#include "TALVORN/launcher/todo/TodoController.h"

#include "TALVORN/launcher/todo/TodoParser.h"
#include "platform/defaults/Defaults.h"
#include "platform/notifications/NotificationScheduler.h"
#include "platform/notifications/Notifications.h"

#include <QPointer>
#include <algorithm>

namespace talvorn {

const QString TodoController::libraryKey = QStringLiteral("talvorn.todo.v1");
const QString TodoController::remindersKey = QStringLiteral("talvorn.todo.reminders");
// Marks the scheduler requests made here, so that a pass can withdraw these and leave other
// requests alone.
const QString TodoController::reminderPrefix = QStringLiteral("talvorn.todo.");

namespace {

constexpr qint64 doneShownSeconds = 2592000; // 30 days
constexpr qsizetype listNameLimit = 40;
constexpr qsizetype reminderBodyLimit = 160;

QString trimmedText(const QString& text) {
    return text.trimmed();
}

} // namespace

TodoController::TodoController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_defaults(dependencies.defaults), m_scheduler(dependencies.scheduler),
      m_notifications(dependencies.notifications), m_now(std::move(dependencies.now)),
      m_calendar(std::move(dependencies.calendar)) {
    // Must come before load(), which calls m_now straight away.
    if (!m_now)
        m_now = [] { return QDateTime::currentDateTimeUtc(); };
    load();
    m_clock.setInterval(60 * 1000);
    connect(&m_clock, &QTimer::timeout, this, &TodoController::tick);
    m_clock.start();
    m_scheduling.setSingleShot(true);
    m_scheduling.setInterval(reminderDelayMs);
    connect(&m_scheduling, &QTimer::timeout, this, &TodoController::passReminders);
}

// Leaves an empty library when nothing is stored or nothing can be decoded. A value that is not
// bytes, fails to decode or decodes with losses is held in m_unreadStored. Nothing is written
// here, so the stored value stays as it was until the first commit().
void TodoController::load() {
    m_published = m_now();
    m_library = TodoLibrary();
    if (const std::optional<QVariant> stored = m_defaults.value(libraryKey)) {
        const std::optional<QByteArray> data = m_defaults.data(libraryKey);
        const std::optional<TodoLibrary::Read> read = data ? TodoLibrary::decode(*data, m_now()) : std::nullopt;
        if (read)
            m_library = read->library;
        if (!read || read->lostSomething)
            m_unreadStored = *stored;
    }
    m_remindersOn = m_defaults.boolean(remindersKey).value_or(false);
}

// Signals without comparing anything, because time alone can move an item to another section.
void TodoController::tick() {
    m_published = m_now();
    emit changed();
}

// An equal filter sends no signal, so a view that sets the filter again while handling changed()
// does not loop.
void TodoController::setFilter(const Filter& filter) {
    if (m_filter == filter)
        return;
    m_filter = filter;
    emit changed();
}

// Sends no signal itself; the caller must emit changed() afterwards or go through commit().
void TodoController::setMessage(std::optional<QString> message) {
    m_message = std::move(message);
}

// Every library edit goes through here. The change runs on a copy, so m_library is replaced in one
// step, after the size limit has been applied. Positions in the copy match m_library when the
// change starts, which lets callers pass in an index they looked up beforehand.
void TodoController::commit(const std::function<void(TodoLibrary&)>& change) {
    TodoLibrary copy = m_library;
    change(copy);
    if (copy.items.size() > itemLimit) {
        QList<TodoItem> done;
        for (const TodoItem& item : copy.items) {
            if (item.done)
                done.append(item);
        }
        // Oldest completion first; done items without a completion time sort ahead of the dated
        // ones and are dropped first.
        std::ranges::stable_sort(done, [](const TodoItem& a, const TodoItem& b) {
            if (!a.doneAt || !b.doneAt)
                return !a.doneAt && b.doneAt;
            return *a.doneAt < *b.doneAt;
        });
        QSet<QUuid> dropped;
        // Open items are never dropped. With 2003 items of which 5 are done, the 3 oldest done
        // ones go; with 1 done, that one goes and 2002 remain.
        for (qsizetype i = 0; i < std::min(done.size(), copy.items.size() - itemLimit); ++i)
            dropped.insert(done[i].id);
        copy.items.removeIf([&](const TodoItem& item) { return dropped.contains(item.id); });
    }
    m_library = std::move(copy);
    // Written before the new library, so a stop between the two writes still leaves the old value
    // under libraryKey. The reset makes later commits skip this block.
    if (m_unreadStored) {
        // Kept once: a later damaged value never replaces the first one set aside.
        const QString recoveryKey = libraryKey + QStringLiteral(".recovery");
        if (!m_defaults.value(recoveryKey))
            m_defaults.setValue(recoveryKey, *m_unreadStored);
        m_unreadStored.reset();
    }
    m_defaults.setValue(libraryKey, m_library.encode());
    emit changed();
    scheduleReminders();
}

// Returns the item as it was built, or nothing for blank text. The new item is open, so the
// trimming in commit() cannot drop it.
std::optional<TodoItem> TodoController::add(const QString& text, const std::optional<QUuid>& list) {
    const QString trimmed = trimmedText(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    const QDateTime now = m_now();
    // The text is cut before it is parsed, so a date or tag beyond the title limit is not seen.
    const TodoParser::Result parsed =
        TodoParser(now, m_calendar).parse(todoFirstCharacters(trimmed, TodoItem::titleLimit));
    TodoItem item;
    item.title = parsed.title;
    item.createdAt = now;
    item.due = parsed.due;
    item.hasTime = parsed.hasTime;
    item.priority = parsed.priority;
    item.tags = parsed.tags;
    item.repeats = parsed.repeats;
    item.listID = list;
    // A list named in the text wins over the caller's list; a name that matches no list leaves the
    // caller's choice in place.
    if (parsed.listName) {
        if (const std::optional<QUuid> named = listNamed(*parsed.listName))
            item.listID = named;
    }
    commit([&](TodoLibrary& library) { library.items.append(item); });
    return item;
}

// Ignores case and returns the first match in library order, so of two lists differing only in
// case the earlier one is found.
std::optional<QUuid> TodoController::listNamed(const QString& name) const {
    for (const TodoList& list : m_library.lists) {
        if (QString::compare(list.name, name, Qt::CaseInsensitive) == 0)
            return list.id;
    }
    return std::nullopt;
}

// Completing a repeating item with a due date leaves it in the library as done and appends an open
// copy for the next occurrence. Reopening the original does not take that copy back.
void TodoController::toggle(const QUuid& id) {
    const auto found = std::ranges::find(m_library.items, id, &TodoItem::id);
    if (found == m_library.items.end())
        return;
    const qsizetype index = found - m_library.items.begin();
    const QDateTime now = m_now();
    commit([&](TodoLibrary& library) {
        TodoItem& item = library.items[index];
        item.done = !item.done;
        item.doneAt = item.done ? std::optional<QDateTime>(now) : std::nullopt;
        if (!item.done || !item.repeats || !item.due)
            return;
        TodoItem copy = item;
        copy.id = QUuid::createUuid();
        copy.done = false;
        copy.doneAt.reset();
        copy.createdAt = now;
        // The copy moves at least one step, then on until it is due today or later. A daily item
        // due Monday 09:00 and completed on Thursday steps through Tuesday and Wednesday to
        // Thursday 09:00, even if that hour has passed.
        const QDateTime today = m_calendar.startOfDay(now);
        QDateTime due = TodoRepeats::next(*item.repeats, *item.due, m_calendar);
        // A step that cannot move (the calendar failed) ends the catch-up instead of looping for ever.
        while (due < today) {
            const QDateTime stepped = TodoRepeats::next(*item.repeats, due, m_calendar);
            if (stepped <= due)
                break;
            due = stepped;
        }
        copy.due = due;
        // The repeat now lives on in the copy alone, so completing the original again makes no
        // second one. This must precede the append, which may move the list's storage and leave
        // item dangling.
        item.repeats.reset();
        library.items.append(copy);
    });
}

// Replaces the whole stored item with the edited one, matched by id; an unknown id is ignored.
// Title and tags are tidied here, so editors may pass raw text.
void TodoController::update(TodoItem edited) {
    const auto found = std::ranges::find(m_library.items, edited.id, &TodoItem::id);
    if (found == m_library.items.end())
        return;
    const qsizetype index = found - m_library.items.begin();
    edited.title = todoFirstCharacters(trimmedText(edited.title), TodoItem::titleLimit);
    if (edited.title.isEmpty())
        edited.title = QStringLiteral("Untitled");
    QStringList tags;
    // Lower-casing comes before the duplicate test, so "Work" and "work" end up as one tag; tags
    // left empty are dropped.
    for (const QString& tag : edited.tags) {
        const QString cleaned = todoTrimmedOf(tag.toLower(), u"# ");
        if (!cleaned.isEmpty() && !tags.contains(cleaned))
            tags.append(cleaned);
    }
    std::ranges::sort(tags, [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    edited.tags = tags;
    commit([&](TodoLibrary& library) { library.items[index] = edited; });
}

// Each call replaces the previous undo set, so just the latest deletion can be undone. The items
// are copied out before commit() drops them.
void TodoController::remove(const QSet<QUuid>& ids) {
    m_removed.clear();
    for (const TodoItem& item : m_library.items) {
        if (ids.contains(item.id))
            m_removed.append(item);
    }
    commit([&](TodoLibrary& library) { library.items.removeIf([&](const TodoItem& i) { return ids.contains(i.id); }); });
    setMessage(m_removed.size() == 1
                   ? QStringLiteral("Deleted “%1”.").arg(m_removed.first().title)
                   : QStringLiteral("Deleted %1 to-dos.").arg(m_removed.size()));
    // commit() has already signalled, but before the message was set; this second signal makes the
    // message show.
    emit changed();
}

// Items return at the end of the library with their ids intact. The exchange empties the undo set,
// so a second call adds nothing. The message is cleared first so that the signal from commit()
// covers it.
void TodoController::undoRemove() {
    const QList<TodoItem> back = std::exchange(m_removed, {});
    setMessage(std::nullopt);
    commit([&](TodoLibrary& library) { library.items.append(back); });
}

// Goes through remove(), so clearing can be undone like any other deletion.
void TodoController::clearDone() {
    QSet<QUuid> ids;
    for (const TodoItem& item : m_library.items) {
        if (item.done)
            ids.insert(item.id);
    }
    remove(ids);
}

void TodoController::addList(const QString& name) {
    const QString trimmed = trimmedText(name);
    if (trimmed.isEmpty() || m_library.lists.size() >= listLimit ||
        std::ranges::any_of(m_library.lists, [&](const TodoList& list) { return list.name == trimmed; }))
        return;
    commit([&](TodoLibrary& library) {
        // The last value cycles with the number of lists: the first gets 0, the eighth 7 and the
        // ninth 0 again.
        library.lists.append(TodoList{QUuid::createUuid(), todoFirstCharacters(trimmed, listNameLimit),
                                      QStringLiteral("list.bullet"), int(library.lists.size() % 8)});
    });
}

// The items survive without a list. Both changes share one commit, so no saved library has items
// pointing at the list just removed.
void TodoController::removeList(const QUuid& id) {
    commit([&](TodoLibrary& library) {
        library.lists.removeIf([&](const TodoList& list) { return list.id == id; });
        for (TodoItem& item : library.items) {
            if (item.listID == id)
                item.listID.reset();
        }
    });
    // A filter on the removed list would match no items, so the view falls back to everything.
    if (m_filter.kind == Filter::Kind::list && m_filter.list == id)
        setFilter(Filter::all());
}

// Saves the choice at once. Turning reminders off also asks for a pass, which withdraws those
// already pending.
void TodoController::setRemindersOn(bool on) {
    m_remindersOn = on;
    m_touchedReminders = true;
    m_defaults.setValue(remindersKey, on);
    emit changed();
    if (!on || !m_notifications) {
        scheduleReminders();
        return;
    }
    // The answer may arrive after the controller is gone; the guarded pointer turns that into a
    // no-op.
    QPointer<TodoController> self(this);
    m_notifications->checkService([self](bool answered) {
        if (!self)
            return;
        // A missing service adds a message but leaves the setting on, and the pass is still
        // requested.
        if (!answered) {
            self->setMessage(QStringLiteral("No notification service answers on this desktop, so reminders "
                                            "cannot be shown."));
            emit self->changed();
        }
        self->scheduleReminders();
    });
}

// Does nothing until reminders have been on or switched in this run, so a user who never uses them
// causes no scheduler traffic. Requests at 0, 100 and 300 ms lead to a single pass at about 700
// ms.
void TodoController::scheduleReminders() {
    if (!m_remindersOn && !m_touchedReminders)
        return;
    m_touchedReminders = true;
    m_scheduling.start();
}

// Withdraws every pending reminder of ours, then adds the current set again, so edited times and
// titles need no tracking. With reminders off it stops after the withdrawal.
void TodoController::passReminders() {
    if (!m_scheduler)
        return;
    // The pass reads the library as it stands now, not as it stood when it was asked for: a to-do
    // deleted or completed during the wait gets no reminder.
    QStringList ours;
    for (const platform::ScheduledNotification& request : m_scheduler->pending()) {
        if (request.identifier.startsWith(reminderPrefix))
            ours.append(request.identifier);
    }
    if (!ours.isEmpty())
        m_scheduler->remove(ours);
    if (!m_remindersOn)
        return;
    const QDateTime now = m_now();
    struct Due {
        QDateTime at;
        const TodoItem* item;
    };
    std::vector<Due> due;
    for (const TodoItem& item : m_library.items) {
        if (!item.reminds || item.done || !item.due)
            continue;
        // An item with a day but no time reminds at 09:00 that day. Moments already reached are
        // skipped, so a day-only item added for today at 10:00 gets none.
        const std::optional<QDateTime> at = item.hasTime ? item.due : m_calendar.atTime(*item.due, 9, 0);
        if (at && *at > now)
            due.push_back({*at, &item});
    }
    // Sorting before the cut keeps the soonest 60. The entries point into m_library.items, which
    // must not change until the loop below ends.
    std::ranges::stable_sort(due, {}, &Due::at);
    if (due.size() > std::size_t(reminderLimit))
        due.resize(std::size_t(reminderLimit));
    for (const Due& d : due) {
        const QString body = !d.item->notes.isEmpty() ? todoFirstCharacters(d.item->notes, reminderBodyLimit)
                             : d.item->hasTime         ? QStringLiteral("Due now")
                                                       : QStringLiteral("Due today");
        m_scheduler->add({reminderPrefix + d.item->id.toString(QUuid::WithoutBraces).toUpper(), d.item->title, body,
                          d.at});
    }
}

QList<TodoItem> TodoController::openItems() const {
    QList<TodoItem> open;
    for (const TodoItem& item : m_library.items) {
        if (!item.done)
            open.append(item);
    }
    return open;
}

// Uses the published moment, so the result agrees with groups() between ticks.
QList<TodoItem> TodoController::todayItems() const {
    QList<TodoItem> today;
    for (const TodoItem& item : m_library.items) {
        const TodoSection section = item.section(m_published, m_calendar);
        if (section == TodoSection::overdue || section == TodoSection::today)
            today.append(item);
    }
    sortItems(today);
    return today;
}

QStringList TodoController::allTags() const {
    QStringList tags;
    for (const TodoItem& item : m_library.items) {
        if (item.done)
            continue;
        for (const QString& tag : item.tags) {
            if (!tags.contains(tag))
                tags.append(tag);
        }
    }
    std::ranges::sort(tags, [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    return tags;
}

std::optional<TodoList> TodoController::list(const QUuid& id) const {
    const auto found = std::ranges::find(m_library.lists, id, &TodoList::id);
    if (found == m_library.lists.end())
        return std::nullopt;
    return *found;
}

// Walks the sections in their fixed order and leaves out empty ones. An item appears in the group
// its section() names, provided it passes the filter and the age limit.
QList<TodoController::Group> TodoController::groups(const Filter& filter) const {
    const QDateTime cutOff = m_published.addSecs(-doneShownSeconds);
    QList<Group> groups;
    for (TodoSection section : TodoSections::all) {
        Group group{section, {}};
        for (const TodoItem& item : m_library.items) {
            if (filter.kind == Filter::Kind::list && item.listID != filter.list)
                continue;
            if (filter.kind == Filter::Kind::tag && !item.tags.contains(filter.tag))
                continue;
            // Hides items completed 30 days ago or more; creation time stands in for a missing
            // completion time. At noon on 31 March, one completed at noon on 1 March is already
            // hidden.
            if (item.done && item.doneAt.value_or(item.createdAt) <= cutOff)
                continue;
            if (item.section(m_published, m_calendar) == section)
                group.items.append(item);
        }
        if (group.items.isEmpty())
            continue;
        if (section == TodoSection::done)
            std::ranges::stable_sort(group.items, &TodoItem::doneOrder);
        else
            sortItems(group.items);
        groups.append(std::move(group));
    }
    return groups;
}

// Stable, so items that compare equal keep their library order.
void TodoController::sortItems(QList<TodoItem>& items) {
    std::ranges::stable_sort(items, &TodoItem::openOrder);
}

} // namespace talvorn
