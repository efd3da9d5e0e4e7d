/*
 * Reads the user's events and to-dos off the main thread and keeps short, sorted lists of them for
 * the main thread to show. A refresh checks consent, then hands one job to a single-thread pool;
 * the job asks the store, fills in titles and join links, and sorts and cuts the lists. A
 * continuation queued to the application copies the result into the members and emits changed().
 * Each refresh raises a generation number, and a result carrying an older one is dropped. Marking
 * a to-do done uses the same pool, so it takes its turn with the reads.
 */
#include "TALVORN/island/sources/IslandCalendar.h"

#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

namespace talvorn {

namespace {

// `written`: the link as its text has it (QUrl lower-cases the scheme).
bool isMeetingLink(const QString& written) {
    // Compared as written: an upper-case or unencrypted scheme is no join link.
    if (!written.startsWith(QLatin1String("https://")))
        return false;
    const QUrl url(written, QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    for (const QString& meeting : IslandCalendar::meetingHosts()) {
        // The dot in front keeps the match on whole labels: "us02web.zoom.us" passes for
        // "zoom.us", "notzoom.us" does not.
        if (host == meeting || host.endsWith(QLatin1Char('.') + meeting))
            return true;
    }
    return false;
}

// What one read brings back from the worker. It starts as not asked and empty, so a job that ends
// early hands over empty lists.
struct Loaded {
    IslandCalendar::Access access = IslandCalendar::Access::notAsked;
    IslandCalendar::Access reminderAccess = IslandCalendar::Access::notAsked;
    QList<IslandCalendar::Event> events;
    QList<IslandCalendar::Reminder> reminders;
};

} // namespace

const QStringList& IslandCalendar::meetingHosts() {
    static const QStringList hosts{
        QStringLiteral("zoom.us"),          QStringLiteral("meet.google.com"), QStringLiteral("teams.microsoft.com"),
        QStringLiteral("teams.live.com"),   QStringLiteral("webex.com"),       QStringLiteral("whereby.com"),
        QStringLiteral("meet.jit.si"),
    };
    return hosts;
}

std::optional<QUrl> IslandCalendar::meetingLink(const std::optional<QUrl>& url, const std::optional<QString>& location,
                                                const std::optional<QString>& notes) {
    if (url && isMeetingLink(url->toString(QUrl::FullyEncoded)))
        return url;
    QStringList parts;
    for (const std::optional<QString>& part : {location, notes}) {
        if (part)
            parts.append(*part);
    }
    // Joined with a space, so a link that ends the location cannot run on into the notes; the
    // location's links are found first.
    const QString text = parts.join(QLatin1Char(' '));
    if (text.isEmpty())
        return std::nullopt;
    // Links as a reader sees them in text: up to white space or a bracket, less closing punctuation.
    static const QRegularExpression links(QStringLiteral("[A-Za-z][A-Za-z0-9+.-]*://[^\\s<>\"'()\\[\\]]+"));
    for (auto it = links.globalMatch(text); it.hasNext();) {
        QString candidate = it.next().captured(0);
        while (!candidate.isEmpty() && QStringLiteral(".,;:!?").contains(candidate.back()))
            candidate.chop(1);
        if (isMeetingLink(candidate))
            return QUrl(candidate, QUrl::StrictMode);
    }
    return std::nullopt;
}

QList<IslandCalendar::Event> IslandCalendar::upcoming(QList<Event> events, const QDateTime& now) {
    events.removeIf([&](const Event& event) { return !(event.end > now); });
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        // Days are local, and the start day decides first: an event that began yesterday and still
        // runs comes before today's. Within a day, a timed event at 17:00 comes before an all-day
        // one that starts at 0:00.
        const QDate dayA = a.start.toLocalTime().date();
        const QDate dayB = b.start.toLocalTime().date();
        if (dayA != dayB)
            return dayA < dayB;
        if (a.allDay != b.allDay)
            return !a.allDay;
        return a.start < b.start;
    });
    return events.mid(0, eventsShown);
}

QList<IslandCalendar::Reminder> IslandCalendar::dueFirst(QList<Reminder> reminders, const QDateTime& now) {
    std::stable_sort(reminders.begin(), reminders.end(), [&](const Reminder& a, const Reminder& b) {
        // With now at 12:00, a to-do due at 9:00 comes first, one without a date second and one
        // due at 18:00 last; equal times keep the order they came in.
        return a.due.value_or(now) < b.due.value_or(now);
    });
    return reminders.mid(0, remindersShown);
}

std::optional<IslandCalendar::Event> IslandCalendar::nextEvent(const QList<Event>& events, const QDateTime& now,
                                                               const QSet<QString>& dismissed) {
    std::optional<Event> next;
    for (const Event& event : events) {
        if (event.allDay || dismissed.contains(event.id))
            continue;
        // Positive before the start, negative after it. For a 10:00 start, 9:50:00 gives 600 and
        // is offered; 10:05:00 gives -300 and no longer is.
        const qint64 until = now.secsTo(event.start);
        if (until > offeredBefore || -until >= offeredAfter)
            continue;
        if (!next || event.start < next->start)
            next = event;
    }
    return next;
}

IslandCalendar::IslandCalendar(platform::ContinuousClock& clock, platform::CalendarStore* store, Consent consent,
                               QObject* parent)
    : QObject(parent)
    , m_clock(clock)
    , m_store(store)
    , m_consent(std::move(consent)) {
    // One read at a time, in order.
    m_worker.setMaxThreadCount(1);
    m_access = accessFor(Kind::events);
    m_reminderAccess = accessFor(Kind::reminders);
}

// Blocks until the worker's jobs have ended, as they hold the bare store pointer; the store must
// live at least until then. Results still queued find their QPointer null and do nothing.
IslandCalendar::~IslandCalendar() { m_worker.waitForDone(); }

IslandCalendar::Access IslandCalendar::accessFor(Kind kind) const {
    if (!m_consent.given || !m_consent.given(kind))
        return Access::notAsked;
    // Whether a calendar is there to read is the worker's to find out: asking the store may wait on a
    // service.
    return m_store ? Access::granted : Access::denied;
}

void IslandCalendar::refresh(const QDateTime& now) {
    const Access access = accessFor(Kind::events);
    if (access != Access::granted) {
        // Makes a read already under way out of date, so its result cannot fill the lists again
        // after access went.
        ++m_generation;
        const bool changedNow = access != m_access || !m_events.isEmpty() || !m_reminders.isEmpty();
        m_access = access;
        m_events.clear();
        m_reminders.clear();
        m_loadedDay = now.toLocalTime().date();
        if (changedNow)
            emit changed();
        return;
    }
    // Set up once, at the first refresh with access, and kept from then on; each change the store
    // reports becomes a full refresh.
    if (!m_watch && m_store) {
        m_watch = m_store->watch([self = QPointer(this)] {
            if (self)
                self->refresh(self->m_clock.wallNow());
        });
    }
    const Access reminderAccess = accessFor(Kind::reminders);
    const bool reminders = reminderAccess == Access::granted;
    const quint64 generation = ++m_generation;
    // A count, not a flag: reads and marks may overlap, and isLoading() holds until the last of
    // them has returned.
    ++m_loading;
    m_loadedDay = now.toLocalTime().date();
    thenQueued(
        QtConcurrent::run(&m_worker,
                          [store = m_store, now, reminders, reminderAccess] {
                              Loaded loaded;
                              // Consent without a calendar there to read is denied.
                              loaded.access = store->hasCalendars() ? Access::granted : Access::denied;
                              // Without consent to reminders the store is not asked about task
                              // lists, and the consent's own answer passes through.
                              loaded.reminderAccess =
                                  reminders && !store->hasTaskLists() ? Access::denied : reminderAccess;
                              if (loaded.access != Access::granted)
                                  return loaded;
                              // The day as the user lives it: local midnight.
                              const QDateTime dayStart(now.toLocalTime().date(), QTime(0, 0));
                              // Two local days: at 15:00 on the 3rd the window runs from 0:00 on
                              // the 3rd to 0:00 on the 5th. Should that end not be a valid time,
                              // it is 48 hours after now.
                              const QDateTime windowEnd =
                                  dayStart.addDays(2).isValid() ? dayStart.addDays(2) : now.addSecs(172800);
                              // A failed read leaves the list empty while access stays granted.
                              if (auto events = store->events(dayStart, windowEnd)) {
                                  for (Event event : *events) {
                                      // nextEvent tells dismissed events by id, so events without
                                      // one must not share the empty id: dismissing one would hide
                                      // them all. The id is new with each read.
                                      if (event.id.isEmpty())
                                          event.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
                                      if (event.title.isEmpty())
                                          event.title = QStringLiteral("Event");
                                      event.link = meetingLink(event.url, event.location, event.notes);
                                      loaded.events.append(std::move(event));
                                  }
                              }
                              if (loaded.reminderAccess == Access::granted) {
                                  const QDateTime reminderEnd =
                                      dayStart.addDays(1).isValid() ? dayStart.addDays(1) : now;
                                  if (auto read = store->reminders(reminderEnd)) {
                                      for (Reminder reminder : *read) {
                                          if (reminder.title.isEmpty())
                                              reminder.title = QStringLiteral("Reminder");
                                          loaded.reminders.append(std::move(reminder));
                                      }
                                  }
                              }
                              loaded.events = upcoming(std::move(loaded.events), now);
                              loaded.reminders = dueFirst(std::move(loaded.reminders), now);
                              return loaded;
                          }),
        qApp, [self = QPointer(this), generation](const Loaded& loaded) {
            if (!self)
                return;
            // Counted down before the generation check: a dropped result has ended as well, and
            // isLoading() would otherwise stay true.
            --self->m_loading;
            // A newer reload is under way, or access went meanwhile.
            if (generation != self->m_generation)
                return;
            self->m_access = loaded.access;
            self->m_reminderAccess = loaded.reminderAccess;
            self->m_events = loaded.events;
            self->m_reminders = loaded.reminders;
            emit self->changed();
        });
}

void IslandCalendar::requestEventAccess() {
    if (m_consent.give)
        m_consent.give(Kind::events);
    // Consent has to be given first, since refresh asks for it anew.
    refresh(m_clock.wallNow());
}

// Leads to a read only when events are allowed as well: refresh stops at the events' access before
// it looks at reminders.
void IslandCalendar::requestReminderAccess() {
    if (m_consent.give)
        m_consent.give(Kind::reminders);
    refresh(m_clock.wallNow());
}

void IslandCalendar::markDone(const Reminder& reminder) {
    if (!m_store)
        return;
    if (!m_markIssue.isEmpty()) {
        m_markIssue.clear();
        emit changed();
    }
    ++m_loading;
    // On the reads' worker: after any read already asked for, and never on the main thread.
    thenQueued(
        QtConcurrent::run(&m_worker, [store = m_store, id = reminder.id] { return store->markDone(id); }),
        qApp,
        [self = QPointer(this), id = reminder.id](const std::expected<void, platform::PlatformError>& done) {
            if (!self)
                return;
            --self->m_loading;
            if (!done) {
                self->m_markIssue = done.error().message;
                // With access, refresh reports once its read is back; the signal after it shows
                // the reason right away.
                self->refresh(self->m_clock.wallNow());
                emit self->changed();
                return;
            }
            // By id, as the list may have been reloaded meanwhile; a to-do no longer listed is no
            // error.
            self->m_reminders.removeIf([&](const Reminder& listed) { return listed.id == id; });
            emit self->changed();
        });
}

} // namespace talvorn
