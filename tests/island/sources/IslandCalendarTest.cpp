/*
 * Checks the calendar from its rules up to the island, on fixed days in December 2026. Plain
 * inputs go through the rules for links, the next meeting and the order of lists; iCalendar text
 * goes through the file reader. The feed tests share a fixture with a fake clock, a fake store and
 * a set of consents. There a read or mark is started, settled() waits for it, and then the feed,
 * the page or the island is examined. One test uses a real but empty private bus to see the
 * service reader fall back on files.
 */
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/sources/IslandCalendar.h"
#include "TALVORN/island/views/IslandCalendarTab.h"
#include "platform/calendar/EdsCalendar.h"
#include "platform/calendar/IcsCalendar.h"
#include "platform/testing/FakeCalendarStore.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/island/sources/QuietIsland.h"
#include "tests/support/PrivateSessionBus.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Event = IslandCalendar::Event;

// Local time in the month all these tests share, so a case names just day and hour: at(28, 9, 55)
// is five to ten on Monday the 28th.
QDateTime at(int day, int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

// Uses the id as the title too, so a result can be checked by id alone. The length is in minutes:
// timed("over", at(28, 7)) ends at 7:30.
Event timed(const QString& id, const QDateTime& start, int minutes = 30) {
    return platform::calendarEvent(id, id, start, start.addSecs(minutes * 60));
}

TEST(IslandCalendarRules, AJoinLinkIsAnHttpsLinkOfAMeetingHost) {
    struct Case {
        const char* what;
        std::optional<QUrl> url;
        std::optional<QString> location;
        std::optional<QString> notes;
        std::optional<QUrl> link;
    };
    // The sources are tried in the order url, location, notes, and the first qualifying link wins.
    // A host qualifies if it is a meeting host or a subdomain of one: evilzoom.us ends in the
    // letters of zoom.us but lacks the dot before them. In running text the full stop or bracket
    // after a link is not part of it.
    const QList<Case> cases{
        {"the event's own link", QUrl("https://zoom.us/j/123"), std::nullopt, "https://meet.google.com/abc-defg-hij",
         QUrl("https://zoom.us/j/123")},
        {"a web page of its own: the notes' link", QUrl("https://example.org/agenda"), std::nullopt,
         "Join: https://meet.google.com/abc-defg-hij.", QUrl("https://meet.google.com/abc-defg-hij")},
        {"the location before the notes", std::nullopt, "https://acme.webex.com/meet/anna",
         "or https://zoom.us/j/9", QUrl("https://acme.webex.com/meet/anna")},
        {"unencrypted: no link", QUrl("http://zoom.us/j/1"), std::nullopt, "http://meet.google.com/x", std::nullopt},
        {"an upper-case scheme as written: no link", std::nullopt, std::nullopt, "HTTPS://zoom.us/j/1",
         std::nullopt},
        {"an upper-case host and a subdomain qualify", std::nullopt, std::nullopt,
         "(https://US02WEB.ZOOM.US/j/5)", QUrl("https://US02WEB.ZOOM.US/j/5")},
        {"a host merely ending in a meeting host does not", std::nullopt, std::nullopt,
         "https://evilzoom.us/j/5 https://zoom.us.example.org/x", std::nullopt},
        {"Teams' second host", std::nullopt, "Room 4", "https://teams.live.com/meet/9",
         QUrl("https://teams.live.com/meet/9")},
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IslandCalendar::meetingLink(c.url, c.location, c.notes), c.link) << c.what;
}

// The window is open at one end: a start more than 300 seconds back or up to and including 600
// seconds ahead is offered.
TEST(IslandCalendarRules, TheNextMeetingIsOfferedFromTenMinutesBeforeToFiveAfter) {
    const QDateTime now = at(28, 10);
    struct Case {
        const char* what;
        QList<Event> events;
        QSet<QString> dismissed;
        std::optional<QString> next;
    };
    // Starts exactly at `now`, well inside the window, so nothing but the flag can keep it out.
    Event allDay = timed("holiday", at(28, 10));
    allDay.allDay = true;
    // The first four cases stand one second apart at each edge: 299 seconds ago is in and 300 is
    // out, 600 ahead is in and 601 is out. For equal starts the listed order decides, which is why
    // b stands before a.
    const QList<Case> cases{
        {"started 4:59 ago", {timed("a", now.addSecs(-299))}, {}, "a"},
        {"started exactly 5 minutes ago", {timed("a", now.addSecs(-300))}, {}, std::nullopt},
        {"starts in exactly 10 minutes", {timed("a", now.addSecs(600))}, {}, "a"},
        {"starts in 10:01", {timed("a", now.addSecs(601))}, {}, std::nullopt},
        {"the same start: the first listed", {timed("b", now.addSecs(60)), timed("a", now.addSecs(60))}, {}, "b"},
        {"the earliest start", {timed("late", now.addSecs(500)), timed("early", now.addSecs(-100))}, {}, "early"},
        {"dismissed: another is offered", {timed("a", now), timed("b", now.addSecs(120))}, {"a"}, "b"},
        {"dismissed and alone", {timed("a", now)}, {"a"}, std::nullopt},
        {"all-day is never a meeting", {allDay}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Event> next = IslandCalendar::nextEvent(c.events, now, c.dismissed);
        // Reduced to the id, so that no offer and no expected offer compare as equal empty values.
        EXPECT_EQ(next ? std::optional(next->id) : std::nullopt, c.next) << c.what;
    }
}

TEST(IslandCalendarRules, EventsGoDayByDayTimedFirstAndRemindersByDueDate) {
    const QDateTime now = at(28, 9);
    // Runs from midnight to midnight, so at 9:00 it has begun but not ended and must stay in the
    // list.
    Event today = timed("today all day", at(28, 0), 24 * 60);
    today.allDay = true;
    // Eight events in mixed order. "over" ended at 7:30 and goes, which leaves seven for six
    // places, so the last, "tomorrow 11", falls off.
    const QList<Event> events{
        timed("tomorrow 8", at(29, 8)), today,         timed("today 14", at(28, 14)),
        timed("over", at(28, 7)),       timed("today 11", at(28, 11)), timed("tomorrow 9", at(29, 9)),
        timed("tomorrow 10", at(29, 10)), timed("tomorrow 11", at(29, 11)),
    };
    QStringList order;
    for (const Event& event : IslandCalendar::upcoming(events, now))
        order << event.id;
    // Within a day the all-day event follows the timed ones although it starts at midnight, and it
    // still comes before all of tomorrow.
    EXPECT_EQ(order, (QStringList{"today 11", "today 14", "today all day", "tomorrow 8", "tomorrow 9", "tomorrow 10"}))
        << "ended events out; six at most";

    using Reminder = IslandCalendar::Reminder;
    const auto reminder = [](const char* id, std::optional<QDateTime> due) {
        return platform::calendarReminder(id, id, due);
    };
    // The undated reminder ranks as if it were due now, at 9:00: after those of yesterday and
    // 8:00, before the one of 9:30. Of the five, "late", due at 12:00, is left out.
    const QList<Reminder> reminders{reminder("late", at(28, 12)), reminder("undated", std::nullopt),
                                    reminder("early", at(27, 8)), reminder("soon", at(28, 9, 30)),
                                    reminder("past", at(28, 8))};
    QStringList due;
    for (const Reminder& reminder : IslandCalendar::dueFirst(reminders, now))
        due << reminder.id;
    EXPECT_EQ(due, (QStringList{"early", "past", "undated", "soon"}));
}

TEST(IcsCalendarTest, EventsAndRepeatsAreReadFromAnICalendarFile) {
    // One event for each reading rule: escaped commas and line breaks, an alarm whose SUMMARY must
    // not replace the event's, a folded title, a weekday repeat with one day excluded and one
    // moved, a date without a time, an event outside the window, a counted repeat, and a rule the
    // reader does not follow.
    const QByteArray text =
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
        "BEGIN:VEVENT\r\nUID:one\r\nSUMMARY:Plan\\, review\r\nDTSTART:20261228T090000Z\r\nDTEND:20261228T093000Z\r\n"
        "DESCRIPTION:Join https://zoom.us/j/1\\nthanks\r\nLOCATION:Room 1\r\n"
        "BEGIN:VALARM\r\nSUMMARY:alarm text\r\nTRIGGER:-PT5M\r\nEND:VALARM\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:standup\r\nSUMMARY:Stand-\r\n up\r\nDTSTART;TZID=Europe/Berlin:20250106T100000\r\n"
        "DURATION:PT15M\r\nRRULE:FREQ=WEEKLY;BYDAY=MO,TU,WE,TH,FR\r\nEXDATE;TZID=Europe/Berlin:20261229T100000\r\n"
        "END:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:standup\r\nRECURRENCE-ID;TZID=Europe/Berlin:20261228T100000\r\nSUMMARY:Stand-up (moved)\r\n"
        "DTSTART;TZID=Europe/Berlin:20261228T113000\r\nDTEND;TZID=Europe/Berlin:20261228T114500\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:party\r\nSUMMARY:Party\r\nDTSTART;VALUE=DATE:20261229\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:old\r\nSUMMARY:Old\r\nDTSTART:20251228T090000Z\r\nDTEND:20251228T100000Z\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:three\r\nSUMMARY:Three times\r\nDTSTART:20261226T080000Z\r\nDTEND:20261226T090000Z\r\n"
        "RRULE:FREQ=DAILY;COUNT=3\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:odd\r\nSUMMARY:Odd rule\r\nDTSTART:20261201T080000Z\r\nDTEND:20261201T090000Z\r\n"
        "RRULE:FREQ=MONTHLY;BYSETPOS=-1;BYDAY=MO\r\nEND:VEVENT\r\n"
        "END:VCALENDAR\r\n";
    const QTimeZone berlin("Europe/Berlin");
    // Two days from midnight UTC. The party starts at local midnight on the 29th, which lies
    // inside this window in every time zone, so the result does not depend on the machine.
    const QDateTime start(QDate(2026, 12, 28), QTime(0, 0), QTimeZone::utc());
    const QList<platform::CalendarStore::Event> events =
        platform::IcsCalendar::parseEvents(text, start, start.addDays(2));
    QStringList seen;
    for (const auto& event : events)
        seen << event.id + QLatin1Char(' ') + event.title + QLatin1Char(' ') + event.start.toUTC().toString(Qt::ISODate);
    // The order is that of the file, not of time: "three" starts first but comes last. Its rule
    // gives the 26th, 27th and 28th, and the third falls in the window. The moved stand-up keeps
    // the id of its old time, 10:00 in Berlin or 09:00Z, while its start is the new 11:30, or
    // 10:30Z.
    EXPECT_EQ(seen, (QStringList{
                        "one Plan, review 2026-12-28T09:00:00Z",
                        // Monday 10:00 Berlin moved; Tuesday excluded.
                        "standup/20261228T090000Z Stand-up (moved) 2026-12-28T10:30:00Z",
                        "party Party " + QDateTime(QDate(2026, 12, 29), QTime(0, 0)).toUTC().toString(Qt::ISODate),
                        "three/20261228T080000Z Three times 2026-12-28T08:00:00Z",
                    }))
        << "the rule this reader cannot follow gives only its first occurrence, outside the window";
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events[0].notes, "Join https://zoom.us/j/1\nthanks");
    EXPECT_EQ(events[0].location, "Room 1");
    EXPECT_EQ(events[0].end, events[0].start.addSecs(1800));
    EXPECT_TRUE(events[2].allDay);
    // A date without DTEND or DURATION lasts one day.
    EXPECT_EQ(events[2].end, events[2].start.addDays(1));
    // The start keeps the zone named in the file. The strings above could not show that, as they
    // are converted to UTC.
    EXPECT_EQ(events[1].start.timeZone(), berlin);

    const QByteArray tasks = "BEGIN:VCALENDAR\r\n"
                             "BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Call the bank\r\nDUE:20261228T120000Z\r\nEND:VTODO\r\n"
                             "BEGIN:VTODO\r\nUID:t2\r\nSUMMARY:Done already\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
                             "BEGIN:VTODO\r\nUID:t3\r\nSUMMARY:Someday\r\nEND:VTODO\r\n"
                             "BEGIN:VTODO\r\nUID:t4\r\nSUMMARY:Next week\r\nDUE;VALUE=DATE:20270104\r\nEND:VTODO\r\n"
                             "END:VCALENDAR\r\n";
    // The limit is midnight UTC on the 29th. t1 is due before it and t3 has no date, so both stay;
    // t2 is completed and t4 is due in January.
    const auto reminders = platform::IcsCalendar::parseReminders(tasks, start.addDays(1));
    ASSERT_EQ(reminders.size(), 2);
    EXPECT_EQ(reminders[0].id, "t1");
    EXPECT_EQ(reminders[1].due, std::nullopt);
    // Text that is no calendar, with an event that is not closed, gives an empty list and no
    // failure.
    EXPECT_TRUE(platform::IcsCalendar::parseEvents("not a calendar\r\nBEGIN:VEVENT\r\n", start, start.addDays(2)).isEmpty());
}

// Holds what the feed reads from and asks. Tests create their feed as a local variable, so it is
// gone before the clock, store and consents it refers to.
class IslandCalendarFeedTest : public ::testing::Test {
protected:
    IslandCalendarFeedTest() {
        // Five minutes before the stand-up, which puts that event inside the ten minutes in which
        // a meeting is offered.
        clock.setWall(at(28, 9, 55));
        // Lunch has no title, to show the fallback name. The early event lies just after midnight,
        // for the test that lets the day change.
        store.setEvents({platform::calendarEvent("standup", "Stand-up", at(28, 10), at(28, 10, 15), false,
                                                 QUrl("https://meet.google.com/a-b-c")),
                         platform::calendarEvent("lunch", "", at(28, 12), at(28, 13)),
                         platform::calendarEvent("early", "Early", at(29, 0, 5), at(29, 0, 30))});
        store.setReminders({platform::calendarReminder("r", "", at(28, 8))});
    }
    // The first callback looks a kind up, the second records a grant. Both work on the fixture's
    // set, so a test can also grant a kind beforehand by filling it.
    IslandCalendar::Consent consent() {
        return {[this](IslandCalendar::Kind kind) { return consented.contains(kind); },
                [this](IslandCalendar::Kind kind) { consented.insert(kind); }};
    }
    // Runs the event loop while waiting, because a read made on another thread hands over its
    // result there. It returns at once when nothing is loading, so call it after the step that
    // starts a read.
    bool settled(IslandCalendar& calendar) {
        return testing::waitUntil(
            [&] {
                QCoreApplication::processEvents();
                return !calendar.isLoading();
            },
            3000);
    }

    platform::FakeContinuousClock clock;
    platform::FakeCalendarStore store;
    QSet<IslandCalendar::Kind> consented;
};

TEST_F(IslandCalendarFeedTest, NothingIsReadUntilTheUserAllowsIt) {
    IslandCalendar calendar(clock, &store, consent());
    calendar.refresh(clock.wallNow());
    ASSERT_TRUE(settled(calendar));
    EXPECT_EQ(calendar.access(), IslandCalendar::Access::notAsked);
    EXPECT_TRUE(store.windows().isEmpty()) << "not a read before consent";

    // The request starts the read by itself; no refresh() follows it.
    calendar.requestEventAccess();
    ASSERT_TRUE(settled(calendar));
    EXPECT_EQ(calendar.access(), IslandCalendar::Access::granted);
    ASSERT_EQ(calendar.events().size(), 3);
    EXPECT_EQ(calendar.events()[1].title, "Event") << "an untitled event";
    EXPECT_EQ(calendar.events()[0].link, QUrl("https://meet.google.com/a-b-c"));
    // Whole days, from midnight and not from 9:55, so events that began earlier today are read as
    // well.
    EXPECT_EQ(store.windows().first(), std::pair(at(28, 0), at(30, 0))) << "today and tomorrow";
    // Consent is kept per kind: allowing events leaves the reminders unread, although the store
    // has one.
    EXPECT_EQ(calendar.reminderAccess(), IslandCalendar::Access::notAsked);
    EXPECT_TRUE(calendar.reminders().isEmpty());

    calendar.requestReminderAccess();
    ASSERT_TRUE(settled(calendar));
    ASSERT_EQ(calendar.reminders().size(), 1);
    EXPECT_EQ(calendar.reminders()[0].title, "Reminder");

    // A change of the calendar files is read at once.
    store.setEvents({});
    // No refresh() here: the feed has to hear the store's signal and read again of its own accord.
    store.tell();
    ASSERT_TRUE(settled(calendar));
    EXPECT_TRUE(calendar.events().isEmpty());

    // Consent without any calendar to read is denied, found out off the main thread.
    store.calendars = false;
    calendar.refresh(clock.wallNow());
    ASSERT_TRUE(settled(calendar));
    EXPECT_EQ(calendar.access(), IslandCalendar::Access::denied);
    EXPECT_TRUE(calendar.events().isEmpty());
    EXPECT_FALSE(store.askedOnMainThread) << "a calendar service may take seconds to answer";
}

TEST_F(IslandCalendarFeedTest, TheTodayPageShowsTheFeedAndMarksATodoDoneOrSaysWhyNot) {
    // Granted before the feed exists, so the single refresh() below reads events and reminders
    // alike.
    consented = {IslandCalendar::Kind::events, IslandCalendar::Kind::reminders};
    store.setReminders({platform::calendarReminder("parcel", "Post the parcel", at(28, 8), QColor(Qt::green)),
                        platform::calendarReminder("bank", "Call the bank", std::nullopt)});
    IslandCalendar calendar(clock, &store, consent());
    IslandCalendarTab tab({});
    tab.setNow(clock.wallNow());
    tab.follow(calendar);
    calendar.refresh(clock.wallNow());
    ASSERT_TRUE(settled(calendar));
    ASSERT_EQ(tab.state().events.size(), 3);
    ASSERT_EQ(tab.state().reminders.size(), 2);
    EXPECT_EQ(tab.state().reminders[0].color, QColor(Qt::green)) << "the list's colour reaches the row";
    EXPECT_EQ(tab.rows().size(), 3 + 2) << "the three events, then both reminders";

    // Written: the to-do leaves the page without waiting for the list's change to be heard.
    auto circles = [&] { return tab.rows().last()->findChildren<QAbstractButton*>(); };
    // Rows 0 to 2 are the events, so row 3 is the first reminder: the parcel, overdue since 8:00
    // and thus ahead of the undated bank call.
    tab.rows().at(3)->findChild<QAbstractButton*>()->click();
    ASSERT_TRUE(settled(calendar));
    EXPECT_EQ(store.marked(), QStringList{"parcel"});
    ASSERT_EQ(tab.state().reminders.size(), 1);
    EXPECT_EQ(tab.state().reminders[0].id, "bank");
    EXPECT_TRUE(tab.state().markIssue.isEmpty());

    // Refused: the to-do stays, the page says why, and the list is read again.
    store.refuseMarks = "This to-do list can't be changed here.";
    ASSERT_FALSE(circles().isEmpty());
    circles().first()->click();
    ASSERT_TRUE(settled(calendar));
    ASSERT_EQ(tab.state().reminders.size(), 1);
    EXPECT_EQ(tab.state().markIssue, store.refuseMarks);
    // The reason stands below the reminders as a row of its own. The cast gives null if the last
    // row is still a to-do.
    auto* issue = dynamic_cast<QLabel*>(tab.rows().last());
    ASSERT_NE(issue, nullptr);
    EXPECT_EQ(issue->text(), store.refuseMarks);
}

TEST(IcsCalendarTest, AServicesComponentIsOneOccurrenceAndATodoIsMarkedDoneInItsText) {
    const QDateTime start(QDate(2026, 12, 28), QTime(9, 0), QTimeZone::utc());
    // The times come from the caller and not from the component: DTSTART says 7 December, but the
    // occurrence asked for is the 28th. The RRULE makes the id carry that start, so the weeks of
    // one series stay apart.
    const auto one = platform::IcsCalendar::occurrence(
        "BEGIN:VEVENT\r\nUID:weekly\r\nSUMMARY:Review\r\nDTSTART:20261207T090000Z\r\nRRULE:FREQ=WEEKLY\r\n"
        "URL:https://meet.google.com/x-y-z\r\nLOCATION:Room\\, 2\r\nEND:VEVENT\r\n",
        start, start.addSecs(3600));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->id, "weekly/20261228T090000Z") << "a repeat's id names its occurrence";
    EXPECT_EQ(one->title, "Review");
    EXPECT_EQ(one->location, "Room, 2");
    EXPECT_EQ(one->url, QUrl("https://meet.google.com/x-y-z"));
    EXPECT_EQ(one->end, start.addSecs(3600));
    // No repeat, so the id is the bare UID. The date without a time makes it an all-day event.
    const auto single = platform::IcsCalendar::occurrence(
        "BEGIN:VEVENT\r\nUID:once\r\nDTSTART;VALUE=DATE:20261228\r\nEND:VEVENT\r\n", start, start.addDays(1));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->id, "once");
    EXPECT_TRUE(single->allDay);
    // A to-do is not an event, so there is no occurrence to give.
    EXPECT_FALSE(platform::IcsCalendar::occurrence("BEGIN:VTODO\r\nUID:t\r\nEND:VTODO\r\n", start, start));

    // The old status and progress go (a folded one too), an alarm's own lines stay.
    const QByteArray done = platform::IcsCalendar::completed(
        "BEGIN:VTODO\r\nUID:t1\r\nSTATUS:NEEDS-\r\n ACTION\r\nPERCENT-COMPLETE:40\r\nSUMMARY:Call\r\n"
        "BEGIN:VALARM\r\nSTATUS:x\r\nEND:VALARM\r\nEND:VTODO\r\n",
        start);
    // The three new lines go right behind BEGIN:VTODO, with the given time in UTC. Both halves of
    // the folded STATUS are gone; leaving " ACTION" behind would have joined it to the line
    // before.
    EXPECT_EQ(done, "BEGIN:VTODO\r\nSTATUS:COMPLETED\r\nPERCENT-COMPLETE:100\r\nCOMPLETED:20261228T090000Z\r\n"
                    "UID:t1\r\nSUMMARY:Call\r\nBEGIN:VALARM\r\nSTATUS:x\r\nEND:VALARM\r\nEND:VTODO\r\n");
    // Checks the round trip: what completed() writes, parseReminders() takes as done. The calendar
    // lines are put around it because completed() works on a single component.
    EXPECT_TRUE(platform::IcsCalendar::parseReminders("BEGIN:VCALENDAR\r\n" + done + "END:VCALENDAR\r\n", start.addDays(1))
                    .isEmpty());
}

TEST(EdsCalendarTest, WithoutADataServerTheFilesAreReadAndTheMarkSaysWhy) {
    testing::PrivateSessionBus bus;
    ASSERT_FALSE(bus.address.isEmpty()) << "a private bus with no calendar service on it";
    // Set before the reader is made, so that it looks on the empty bus and not on the desktop's,
    // where a data server may be running.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address.toUtf8());
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    // The place below the data folder in which evolutionLocal() finds Evolution's own calendar.
    const QString file = data.filePath("evolution/calendar/system/calendar.ics");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile ics(file);
    ASSERT_TRUE(ics.open(QIODevice::WriteOnly));
    ics.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:a\r\nSUMMARY:Plan\r\nDTSTART:20261228T090000Z\r\n"
              "DTEND:20261228T100000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    // Closed before the reader opens it; until then the text may still sit in the buffer.
    ics.close();
    // The reader takes ownership of the file reader it falls back on.
    platform::EdsCalendar calendar(
        std::make_unique<platform::IcsCalendar>(platform::IcsCalendar::evolutionLocal(data.path())));
    EXPECT_TRUE(calendar.hasCalendars());
    // The calendar found above thus came from the files.
    EXPECT_FALSE(calendar.reachedService());
    const QDateTime start(QDate(2026, 12, 28), QTime(0, 0), QTimeZone::utc());
    const auto events = calendar.events(start, start.addDays(2));
    ASSERT_TRUE(events) << events.error().message.toStdString();
    ASSERT_EQ(events->size(), 1);
    EXPECT_EQ(events->first().title, "Plan");
    // Files are read but not changed here, so the mark fails and its message sends the user to
    // their calendar app.
    const auto marked = calendar.markDone("t1");
    ASSERT_FALSE(marked);
    EXPECT_TRUE(marked.error().message.contains("calendar app")) << marked.error().message.toStdString();
    EXPECT_NE(calendar.watch([] {}), nullptr) << "the files are still followed";
}

TEST_F(IslandCalendarFeedTest, TheIslandOffersTheMeetingAndItsEarsJoinAndDismissIt) {
    // Events alone are allowed; the island needs no reminders to offer a meeting.
    consented.insert(IslandCalendar::Kind::events);
    testing::QuietDesktop desktop;
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.calendar = &store;
    dependencies.calendarConsent = consent();
    QList<QUrl> opened;
    // Records the link in place of opening a browser. The list is declared before the island,
    // whose callback refers to it.
    dependencies.openUrl = [&](const QUrl& url) { opened.append(url); };
    IslandNotchOptions options = testing::runningIslandOptions();
    options.calendar = true;
    IslandController island(std::move(dependencies), options);
    // Lets the island begin its first read. If that had not started, settled() would find nothing
    // loading and return too early.
    QCoreApplication::processEvents();
    ASSERT_TRUE(settled(island.calendar()));
    // The read is done, and this gives the island its turn to build activities from it.
    QCoreApplication::processEvents();
    ASSERT_FALSE(island.activities().isEmpty());
    EXPECT_EQ(island.activities().first().kind, IslandActivityKind::meeting);
    // From 9:55 to the start at 10:00.
    EXPECT_EQ(island.activities().first().shortText, "5m");

    island.performEarControl(IslandEarControl::joinMeeting);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://meet.google.com/a-b-c")});
    island.performEarControl(IslandEarControl::dismissMeeting);
    // Nothing takes the stand-up's place: lunch is two hours off and the early meeting is
    // tomorrow, both beyond the ten minutes.
    EXPECT_TRUE(island.activities().isEmpty()) << "dismissed";

    // Midnight passes: the next tick reads the new today and tomorrow, and the early meeting comes.
    clock.setWall(at(28, 23, 59, 40));
    // Moves the clock past midnight by one tick and lets the island's timer run. The early meeting
    // at 0:05 is then at most five minutes away, which the title gives as 5.
    clock.advance(IslandController::meetingTickInterval);
    ASSERT_TRUE(settled(island.calendar()));
    QCoreApplication::processEvents();
    EXPECT_EQ(island.calendar().loadedDay(), QDate(2026, 12, 29));
    // The window moves on by a whole day, so the 28th is no longer read.
    EXPECT_EQ(store.windows().last(), std::pair(at(29, 0), at(31, 0)));
    ASSERT_FALSE(island.activities().isEmpty());
    EXPECT_EQ(island.activities().first().title, "Early in 5 min");

    options.calendar = false;
    // Turning the calendar off removes the meeting within this call, with no read to wait for.
    island.applyOptions(options);
    EXPECT_TRUE(island.activities().isEmpty());
}

} // namespace
} // namespace talvorn
