#pragma once

#include "platform/calendar/CalendarStore.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn::platform {

// Calendars in iCalendar files (RFC 5545), as Evolution keeps its local calendar and to-do list
// without the data server: "<data>/evolution/calendar/system/calendar.ics" and
// "<data>/evolution/tasks/system/tasks.ics". Each read parses the files anew. Repeating events are
// expanded by their DAILY, WEEKLY (with BYDAY), MONTHLY and YEARLY rules with INTERVAL, COUNT, UNTIL
// and EXDATE; a changed occurrence (RECURRENCE-ID) replaces the one it names. Times with a TZID are
// read in that zone, others as UTC (Z) or local.
class IcsCalendar final : public CalendarStore {
public:
    // Occurrences of one rule looked at, at most: a rule that never ends stops there.
    static constexpr int occurrencesAtMost = 5000;

    IcsCalendar(QStringList calendarFiles, QStringList taskFiles);
    // Evolution's own files under the user's data folder ($XDG_DATA_HOME).
    static IcsCalendar evolutionLocal(const QString& dataFolder);

    bool hasCalendars() const override;
    bool hasTaskLists() const override;
    std::expected<QList<Event>, PlatformError> events(const QDateTime& start, const QDateTime& end) const override;
    std::expected<QList<Reminder>, PlatformError> reminders(const QDateTime& end) const override;
    // Evolution's data server owns these files while it runs: a change written beside it could be lost
    // or undone, so this reader never writes and says so.
    std::expected<void, PlatformError> markDone(const QString& id) override;
    std::unique_ptr<Watch> watch(std::function<void()> changed) override;

    // The events of one file's text that overlap [start, end), in file order.
    static QList<Event> parseEvents(const QByteArray& text, const QDateTime& start, const QDateTime& end);
    static QList<Reminder> parseReminders(const QByteArray& text, const QDateTime& end);
    // One occurrence of the event whose VEVENT text another reader hands over with the occurrence's
    // times (a repeating event's id names the occurrence); none for text without an event.
    static std::optional<Event> occurrence(const QByteArray& component, const QDateTime& start, const QDateTime& end);
    // The to-do's text marked done at `now`: completed, fully, with any earlier status replaced.
    static QByteArray completed(const QByteArray& todo, const QDateTime& now);

private:
    QStringList m_calendarFiles;
    QStringList m_taskFiles;
};

} // namespace talvorn::platform
