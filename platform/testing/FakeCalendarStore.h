#pragma once

#include "platform/calendar/CalendarStore.h"

#include <QMutex>
#include <atomic>
#include <vector>

namespace talvorn::platform {

// Calendars in memory; reads (from the feed's worker) record the windows asked for.
class FakeCalendarStore final : public CalendarStore {
public:
    bool hasCalendars() const override { return calendars; }
    bool hasTaskLists() const override { return taskLists; }
    std::expected<QList<Event>, PlatformError> events(const QDateTime& start, const QDateTime& end) const override {
        QMutexLocker lock(&m_mutex);
        m_windows.append({start, end});
        QList<Event> overlapping;
        for (const Event& event : m_events) {
            if (event.end > start && event.start < end)
                overlapping.append(event);
        }
        return overlapping;
    }
    std::expected<QList<Reminder>, PlatformError> reminders(const QDateTime& end) const override {
        QMutexLocker lock(&m_mutex);
        QList<Reminder> due;
        for (const Reminder& reminder : m_reminders) {
            if (!reminder.due || *reminder.due < end)
                due.append(reminder);
        }
        return due;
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
        for (FakeWatch* watch : std::vector<FakeWatch*>(m_watches))
            watch->changed();
    }
    QList<std::pair<QDateTime, QDateTime>> windows() const {
        QMutexLocker lock(&m_mutex);
        return m_windows;
    }

    std::atomic<bool> calendars = true;
    std::atomic<bool> taskLists = true;

private:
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
    std::vector<FakeWatch*> m_watches;
};

} // namespace talvorn::platform
