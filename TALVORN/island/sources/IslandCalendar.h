#pragma once

#include "platform/calendar/CalendarStore.h"
#include "platform/power/ContinuousClock.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QThreadPool>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

// The island's window onto the user's calendars and to-dos: the events of today and tomorrow with
// their video-call join links, the to-dos due by today, and the meeting to offer now. Nothing is read
// until the user allowed it (the calendar tab's buttons): the desktop has no permission of its own,
// so "granted" is our own consent with a calendar there to read, "denied" consent without one.
// Reads run off the main thread; everything else is the main thread's.
class IslandCalendar final : public QObject {
    Q_OBJECT

public:
    enum class Access { notAsked, granted, denied };
    enum class Kind { events, reminders };

    // As the store reads them, with "Event" or "Reminder" for one without a title and an event's join
    // link filled in.
    using Event = platform::CalendarStore::Event;
    using Reminder = platform::CalendarStore::Reminder;

    static constexpr int eventsShown = 6;
    static constexpr int remindersShown = 4;
    // A meeting is offered from ten minutes before its start until five minutes after it.
    static constexpr qint64 offeredBefore = 600;
    static constexpr qint64 offeredAfter = 300;

    // The video-call services whose https links are join links (two hosts are one service's).
    static const QStringList& meetingHosts();
    // The event's own link when it is a join link, else the first join link in its location and notes.
    static std::optional<QUrl> meetingLink(const std::optional<QUrl>& url, const std::optional<QString>& location,
                                           const std::optional<QString>& notes);
    // The events not yet over, day by day, timed before all-day within a day, the first six.
    static QList<Event> upcoming(QList<Event> events, const QDateTime& now);
    // By due date (none counts as due now), the first four.
    static QList<Reminder> dueFirst(QList<Reminder> reminders, const QDateTime& now);
    // The meeting to offer at `now`: the earliest timed, undismissed event within its offer window.
    static std::optional<Event> nextEvent(const QList<Event>& events, const QDateTime& now,
                                          const QSet<QString>& dismissed);

    // The user's consent to reading each kind, kept with the settings.
    struct Consent {
        std::function<bool(Kind)> given;
        std::function<void(Kind)> give;
    };

    // `store` null: nothing is ever there to read (access is denied once consented).
    IslandCalendar(platform::ContinuousClock& clock, platform::CalendarStore* store, Consent consent,
                   QObject* parent = nullptr);
    ~IslandCalendar() override;

    const QList<Event>& events() const { return m_events; }
    const QList<Reminder>& reminders() const { return m_reminders; }
    Access access() const { return m_access; }
    Access reminderAccess() const { return m_reminderAccess; }
    // The day of the last reload: the meeting watch reloads when the day has changed.
    const std::optional<QDate>& loadedDay() const { return m_loadedDay; }
    bool isLoading() const { return m_loading > 0; }
    // Why the last "Mark as done" changed nothing, until the next one; empty when it worked.
    const QString& markIssue() const { return m_markIssue; }

    // Reloads access, events and to-dos for the day of `now`, and follows the store's changes from
    // then on.
    void refresh(const QDateTime& now);
    // The user allowed reading: consent is kept and the calendar read.
    void requestEventAccess();
    void requestReminderAccess();
    // Marks the to-do done in its list off the main thread; once written it leaves `reminders`. A store
    // that refuses keeps it listed, says why in `markIssue` and is read again.
    void markDone(const Reminder& reminder);

signals:
    void changed();

private:
    Access accessFor(Kind kind) const;

    platform::ContinuousClock& m_clock;
    platform::CalendarStore* m_store;
    Consent m_consent;
    QList<Event> m_events;
    QList<Reminder> m_reminders;
    Access m_access = Access::notAsked;
    Access m_reminderAccess = Access::notAsked;
    std::optional<QDate> m_loadedDay;
    QString m_markIssue;
    std::unique_ptr<platform::CalendarStore::Watch> m_watch;
    quint64 m_generation = 0;
    int m_loading = 0;
    QThreadPool m_worker;
};

} // namespace talvorn
