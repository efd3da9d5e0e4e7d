#pragma once

#include "platform/calendar/CalendarStore.h"

#include <QString>
#include <memory>

namespace talvorn::platform {

// The calendars and to-do lists of Evolution's data server (the desktop's calendar service, which
// GNOME Calendar, Evolution and the online accounts share): the instances of every enabled calendar
// with their repeats expanded by the service, the open to-dos of every enabled list, each with its
// source's colour, and "Mark as done" written back to the to-do. Where no data server answers (none
// installed, or none on the bus), `fallback` reads and says why it can't write.
//
// The library is opened on first use; every read, connection and write blocks and belongs on a
// worker. Changes are heard through the service's views, on the main thread.
class EdsCalendar final : public CalendarStore {
public:
    explicit EdsCalendar(std::unique_ptr<CalendarStore> fallback);
    ~EdsCalendar() override;

    bool hasCalendars() const override;
    bool hasTaskLists() const override;
    std::expected<QList<Event>, PlatformError> events(const QDateTime& start, const QDateTime& end) const override;
    std::expected<QList<Reminder>, PlatformError> reminders(const QDateTime& end) const override;
    std::expected<void, PlatformError> markDone(const QString& id) override;
    std::unique_ptr<Watch> watch(std::function<void()> changed) override;

    // Whether the last attempt reached the data server (false before any).
    bool reachedService() const;

private:
    struct Service;
    std::unique_ptr<CalendarStore> m_fallback;
    std::shared_ptr<Service> m_service;
};

} // namespace talvorn::platform
