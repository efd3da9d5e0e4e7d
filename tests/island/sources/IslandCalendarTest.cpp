#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/sources/IslandCalendar.h"
#include "platform/calendar/IcsCalendar.h"
#include "platform/testing/FakeCalendarStore.h"
#include "platform/testing/FakeContinuousClock.h"
#include "tests/island/sources/QuietIsland.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using namespace std::chrono_literals;
using Event = IslandCalendar::Event;

QDateTime at(int day, int hour, int minute = 0, int second = 0) {
    return QDateTime(QDate(2026, 12, day), QTime(hour, minute, second));
}

Event timed(const QString& id, const QDateTime& start, int minutes = 30) {
    return Event{id, id, start, start.addSecs(minutes * 60), false, std::nullopt};
}

TEST(IslandCalendarRules, AJoinLinkIsAnHttpsLinkOfAMeetingHost) {
    struct Case {
        const char* what;
        std::optional<QUrl> url;
        std::optional<QString> location;
        std::optional<QString> notes;
        std::optional<QUrl> link;
    };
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

TEST(IslandCalendarRules, TheNextMeetingIsOfferedFromTenMinutesBeforeToFiveAfter) {
    const QDateTime now = at(28, 10);
    struct Case {
        const char* what;
        QList<Event> events;
        QSet<QString> dismissed;
        std::optional<QString> next;
    };
    Event allDay = timed("holiday", at(28, 10));
    allDay.allDay = true;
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
        EXPECT_EQ(next ? std::optional(next->id) : std::nullopt, c.next) << c.what;
    }
}

TEST(IslandCalendarRules, EventsGoDayByDayTimedFirstAndRemindersByDueDate) {
    const QDateTime now = at(28, 9);
    Event today = timed("today all day", at(28, 0), 24 * 60);
    today.allDay = true;
    const QList<Event> events{
        timed("tomorrow 8", at(29, 8)), today,         timed("today 14", at(28, 14)),
        timed("over", at(28, 7)),       timed("today 11", at(28, 11)), timed("tomorrow 9", at(29, 9)),
        timed("tomorrow 10", at(29, 10)), timed("tomorrow 11", at(29, 11)),
    };
    QStringList order;
    for (const Event& event : IslandCalendar::upcoming(events, now))
        order << event.id;
    EXPECT_EQ(order, (QStringList{"today 11", "today 14", "today all day", "tomorrow 8", "tomorrow 9", "tomorrow 10"}))
        << "ended events out; six at most";

    using Reminder = IslandCalendar::Reminder;
    const QList<Reminder> reminders{{"late", "late", at(28, 12)}, {"undated", "undated", std::nullopt},
                                    {"early", "early", at(27, 8)}, {"soon", "soon", at(28, 9, 30)},
                                    {"past", "past", at(28, 8)}};
    QStringList due;
    for (const Reminder& reminder : IslandCalendar::dueFirst(reminders, now))
        due << reminder.id;
    EXPECT_EQ(due, (QStringList{"early", "past", "undated", "soon"}));
}

TEST(IcsCalendarTest, EventsAndRepeatsAreReadFromAnICalendarFile) {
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
    const QDateTime start(QDate(2026, 12, 28), QTime(0, 0), QTimeZone::utc());
    const QList<platform::CalendarStore::Event> events =
        platform::IcsCalendar::parseEvents(text, start, start.addDays(2));
    QStringList seen;
    for (const auto& event : events)
        seen << event.id + QLatin1Char(' ') + event.title + QLatin1Char(' ') + event.start.toUTC().toString(Qt::ISODate);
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
    EXPECT_EQ(events[2].end, events[2].start.addDays(1));
    EXPECT_EQ(events[1].start.timeZone(), berlin);

    const QByteArray tasks = "BEGIN:VCALENDAR\r\n"
                             "BEGIN:VTODO\r\nUID:t1\r\nSUMMARY:Call the bank\r\nDUE:20261228T120000Z\r\nEND:VTODO\r\n"
                             "BEGIN:VTODO\r\nUID:t2\r\nSUMMARY:Done already\r\nSTATUS:COMPLETED\r\nEND:VTODO\r\n"
                             "BEGIN:VTODO\r\nUID:t3\r\nSUMMARY:Someday\r\nEND:VTODO\r\n"
                             "BEGIN:VTODO\r\nUID:t4\r\nSUMMARY:Next week\r\nDUE;VALUE=DATE:20270104\r\nEND:VTODO\r\n"
                             "END:VCALENDAR\r\n";
    const auto reminders = platform::IcsCalendar::parseReminders(tasks, start.addDays(1));
    ASSERT_EQ(reminders.size(), 2);
    EXPECT_EQ(reminders[0].id, "t1");
    EXPECT_EQ(reminders[1].due, std::nullopt);
    EXPECT_TRUE(platform::IcsCalendar::parseEvents("not a calendar\r\nBEGIN:VEVENT\r\n", start, start.addDays(2)).isEmpty());
}

class IslandCalendarFeedTest : public ::testing::Test {
protected:
    IslandCalendarFeedTest() {
        clock.setWall(at(28, 9, 55));
        store.setEvents({{"standup", "Stand-up", at(28, 10), at(28, 10, 15), false, QUrl("https://meet.google.com/a-b-c"),
                          std::nullopt, std::nullopt},
                         {"lunch", "", at(28, 12), at(28, 13), false, std::nullopt, std::nullopt, std::nullopt},
                         {"early", "Early", at(29, 0, 5), at(29, 0, 30), false, std::nullopt, std::nullopt, std::nullopt}});
        store.setReminders({{"r", "", at(28, 8)}});
    }
    IslandCalendar::Consent consent() {
        return {[this](IslandCalendar::Kind kind) { return consented.contains(kind); },
                [this](IslandCalendar::Kind kind) { consented.insert(kind); }};
    }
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

    calendar.requestEventAccess();
    ASSERT_TRUE(settled(calendar));
    EXPECT_EQ(calendar.access(), IslandCalendar::Access::granted);
    ASSERT_EQ(calendar.events().size(), 3);
    EXPECT_EQ(calendar.events()[1].title, "Event") << "an untitled event";
    EXPECT_EQ(calendar.events()[0].link, QUrl("https://meet.google.com/a-b-c"));
    EXPECT_EQ(store.windows().first(), std::pair(at(28, 0), at(30, 0))) << "today and tomorrow";
    EXPECT_EQ(calendar.reminderAccess(), IslandCalendar::Access::notAsked);
    EXPECT_TRUE(calendar.reminders().isEmpty());

    calendar.requestReminderAccess();
    ASSERT_TRUE(settled(calendar));
    ASSERT_EQ(calendar.reminders().size(), 1);
    EXPECT_EQ(calendar.reminders()[0].title, "Reminder");

    // A change of the calendar files is read at once.
    store.setEvents({});
    store.tell();
    ASSERT_TRUE(settled(calendar));
    EXPECT_TRUE(calendar.events().isEmpty());

    // Consent without any calendar to read is denied.
    store.calendars = false;
    calendar.refresh(clock.wallNow());
    EXPECT_EQ(calendar.access(), IslandCalendar::Access::denied);
}

TEST_F(IslandCalendarFeedTest, TheIslandOffersTheMeetingAndItsEarsJoinAndDismissIt) {
    consented.insert(IslandCalendar::Kind::events);
    testing::QuietDesktop desktop;
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.calendar = &store;
    dependencies.calendarConsent = consent();
    QList<QUrl> opened;
    dependencies.openUrl = [&](const QUrl& url) { opened.append(url); };
    IslandNotchOptions options = testing::runningIslandOptions();
    options.calendar = true;
    IslandController island(std::move(dependencies), options);
    QCoreApplication::processEvents();
    ASSERT_TRUE(settled(island.calendar()));
    QCoreApplication::processEvents();
    ASSERT_FALSE(island.activities().isEmpty());
    EXPECT_EQ(island.activities().first().kind, IslandActivityKind::meeting);
    EXPECT_EQ(island.activities().first().shortText, "5m");

    island.performEarControl(IslandEarControl::joinMeeting);
    EXPECT_EQ(opened, QList<QUrl>{QUrl("https://meet.google.com/a-b-c")});
    island.performEarControl(IslandEarControl::dismissMeeting);
    EXPECT_TRUE(island.activities().isEmpty()) << "dismissed";

    // Midnight passes: the next tick reads the new today and tomorrow, and the early meeting comes.
    clock.setWall(at(28, 23, 59, 40));
    clock.advance(IslandController::meetingTickInterval);
    ASSERT_TRUE(settled(island.calendar()));
    QCoreApplication::processEvents();
    EXPECT_EQ(island.calendar().loadedDay(), QDate(2026, 12, 29));
    EXPECT_EQ(store.windows().last(), std::pair(at(29, 0), at(31, 0)));
    ASSERT_FALSE(island.activities().isEmpty());
    EXPECT_EQ(island.activities().first().title, "Early in 5 min");

    options.calendar = false;
    island.applyOptions(options);
    EXPECT_TRUE(island.activities().isEmpty());
}

} // namespace
} // namespace talvorn
