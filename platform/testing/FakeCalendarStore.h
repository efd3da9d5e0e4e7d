/*
 * Serves events and reminders from lists a test sets, filtered by the time asked for, and logs the
 * windows and the marks. A mutex guards the lists and logs, because reads come from a worker while
 * the test sets and inspects them; the two availability switches are atomics instead. Setting a
 * list tells nobody: a test calls tell() afterwards to make the watchers read again. Watches are
 * held by plain pointer and remove themselves on destruction, so the store must outlive them.
 */
#pragma once

#include "platform/calendar/CalendarStore.h"

#include <QCoreApplication>
#include <QColor>
#include <QMutex>
#include <QThread>
#include <QStringList>
#include <atomic>
#include <vector>

namespace talvorn::platform {

// Records as a store reads them, with what a case leaves out empty.
inline CalendarStore::Event calendarEvent(QString id, QString title, QDateTime start, QDateTime end, bool allDay = false,
                                          std::optional<QUrl> url = std::nullopt) {
    CalendarStore::Event event;
    event.id = std::move(id);
    event.title = std::move(title);
    event.start = std::move(start);
    event.end = std::move(end);
    event.allDay = allDay;
    event.url = std::move(url);
    return event;
}
inline CalendarStore::Reminder calendarReminder(QString id, QString title, std::optional<QDateTime> due,
                                                std::optional<QColor> color = std::nullopt) {
    CalendarStore::Reminder reminder;
    reminder.id = std::move(id);
    reminder.title = std::move(title);
    reminder.due = std::move(due);
    reminder.color = std::move(color);
    return reminder;
}

// Calendars in memory; reads (from the feed's worker) record the windows asked for.
class FakeCalendarStore final : public CalendarStore {
public:
    bool hasCalendars() const override {
        noteThread();
        return calendars;
    }
    bool hasTaskLists() const override {
        noteThread();
        return taskLists;
    }
    std::expected<QList<Event>, PlatformError> events(const QDateTime& start, const QDateTime& end) const override {
        noteThread();
        QMutexLocker lock(&m_mutex);
        // Logged before filtering, so a window that matches no event still shows up in windows().
        m_windows.append({start, end});
        QList<Event> overlapping;
        for (const Event& event : m_events) {
            // Both comparisons are strict, so an event that only touches the window is left out.
            // For a window from 9:00 to 10:00, 8:30–9:30 is in, while 8:00–9:00 and 10:00–11:00
            // are out; so is an event of no length at 9:00 sharp.
            if (event.end > start && event.start < end)
                overlapping.append(event);
        }
        return overlapping;
    }
    std::expected<QList<Reminder>, PlatformError> reminders(const QDateTime& end) const override {
        QMutexLocker lock(&m_mutex);
        QList<Reminder> due;
        for (const Reminder& reminder : m_reminders) {
            // A reminder without a due time is always listed; one due exactly at `end` is not.
            // There is no lower bound, so overdue ones stay in the list.
            if (!reminder.due || *reminder.due < end)
                due.append(reminder);
        }
        return due;
    }
    // Takes the to-do off the list, unless `refuseMarks` says why it can't.
    std::expected<void, PlatformError> markDone(const QString& id) override {
        QMutexLocker lock(&m_mutex);
        // Logged before the refusal is checked, so marked() also holds the attempts that failed.
        m_marked.append(id);
        if (!refuseMarks.isEmpty())
            return std::unexpected(PlatformError{refuseMarks});
        // An unknown id removes nothing and still counts as success.
        m_reminders.removeIf([&](const Reminder& reminder) { return reminder.id == id; });
        return {};
    }
    std::unique_ptr<Watch> watch(std::function<void()> changed) override {
        auto watch = std::make_unique<FakeWatch>(this, std::move(changed));
        m_watches.push_back(watch.get());
        return watch;
    }

    void setEvents(QList<Event> events) {
        QMutexLocker lock(&m_mutex);
        m_events = std::move(events);
    }
    void setReminders(QList<Reminder> reminders) {
        QMutexLocker lock(&m_mutex);
        m_reminders = std::move(reminders);
    }
    // Tells every watch, as a changed file would.
    void tell() {
        // Goes through a copy, so a handler may open another watch without upsetting the loop. No
        // lock is held here, which lets handlers read the store straight away.
        for (FakeWatch* watch : std::vector<FakeWatch*>(m_watches))
            watch->changed();
    }
    QList<std::pair<QDateTime, QDateTime>> windows() const {
        QMutexLocker lock(&m_mutex);
        return m_windows;
    }

    QStringList marked() const {
        QMutexLocker lock(&m_mutex);
        return m_marked;
    }

    // Set before marking, on the main thread.
    QString refuseMarks;
    std::atomic<bool> calendars = true;
    // Whether anything was asked of the calendars on the main thread, where a real store would block it.
    mutable std::atomic<bool> askedOnMainThread = false;
    std::atomic<bool> taskLists = true;

private:
    void noteThread() const {
        // Only ever set, never cleared here, so one call on the main thread stays visible until a
        // test resets it. Without an application object there is no main thread to compare with.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            askedOnMainThread = true;
    }
    struct FakeWatch final : Watch {
        FakeWatch(FakeCalendarStore* owner, std::function<void()> changed)
            : owner(owner)
            , changed(std::move(changed)) {}
        ~FakeWatch() override { std::erase(owner->m_watches, this); }
        FakeCalendarStore* owner;
        std::function<void()> changed;
    };
    mutable QMutex m_mutex;
    QList<Event> m_events;
    QList<Reminder> m_reminders;
    mutable QList<std::pair<QDateTime, QDateTime>> m_windows;
    QStringList m_marked;
    std::vector<FakeWatch*> m_watches;
};

} // namespace talvorn::platform
