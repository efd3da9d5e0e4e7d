#pragma once

#include "platform/PlatformError.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn::platform {

// The user's calendars and to-do lists as the desktop keeps them. Reads block (files, a service) and
// may run on any thread; watch() is the main thread's.
class CalendarStore {
public:
    // One occurrence of an event; a repeating event gives one per occurrence.
    struct Event {
        // Stays the same for one occurrence: the event's UID, with the occurrence's start for a
        // repeating one.
        QString id;
        QString title;
        QDateTime start;
        QDateTime end;
        bool allDay = false;
        std::optional<QUrl> url;
        std::optional<QString> location;
        std::optional<QString> notes;
        // The colour of its calendar, where the calendar has one.
        std::optional<QColor> color;
        // The video-call join link found in `url`, `location` or `notes`: the stores leave it empty,
        // the island's feed fills it in.
        std::optional<QUrl> link;
        friend bool operator==(const Event&, const Event&) = default;
    };
    // A to-do not yet done.
    struct Reminder {
        QString id;
        QString title;
        std::optional<QDateTime> due;
        // The colour of its list, where the list has one.
        std::optional<QColor> color;
        friend bool operator==(const Reminder&, const Reminder&) = default;
    };

    // Destroying it stops the watch.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~CalendarStore() = default;

    // Whether there is a calendar, or a to-do list, to read at all.
    virtual bool hasCalendars() const = 0;
    virtual bool hasTaskLists() const = 0;
    // The occurrences that overlap [start, end).
    virtual std::expected<QList<Event>, PlatformError> events(const QDateTime& start, const QDateTime& end) const = 0;
    // The to-dos not done that are due before `end` or have no due date.
    virtual std::expected<QList<Reminder>, PlatformError> reminders(const QDateTime& end) const = 0;
    // Marks the to-do `id` done in its list. Blocks like the reads; a store that cannot change its lists
    // says so in the failure.
    virtual std::expected<void, PlatformError> markDone(const QString& id) = 0;
    // Calls `changed` on the main thread whenever the calendars may have changed; null where changes
    // can't be heard.
    virtual std::unique_ptr<Watch> watch(std::function<void()> changed) = 0;
};

} // namespace talvorn::platform
