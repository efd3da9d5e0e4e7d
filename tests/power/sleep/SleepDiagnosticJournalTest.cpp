/*
 * Pins down the sleep diary's data rules without a controller: which journals are valid, how they
 * are stored and read back, what pruning removes, and how periods and sleep totals are computed.
 * Small helpers turn wall-clock text into the diary's dates, which count seconds, and build events
 * with fresh ids. The later tests take a period's range, pass it to sleepPeriods with a
 * hand-written event list and compare exact totals. The tests share nothing but the constant
 * Berlin time zone, so they can run alone and in any order.
 */
#include "TALVORN/power/sleep/SleepDiagnosticJournal.h"

#include "TALVORN/power/sleep/SleepDiagnosticEvent.h"
#include "TALVORN/power/sleep/SleepDiagnosticPeriod.h"
#include "TALVORN/power/sleep/SleepDiagnosticSummary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using Kind = SleepDiagnosticEvent::Kind;

// Default zone of the helpers below. It is UTC+1 in winter and UTC+2 in summer, so noon on a May
// day here is 10:00 in the UTC expectations.
const QTimeZone berlin("Europe/Berlin");

// A wall time in Berlin as a diary date.
double local(const QString& text, const QTimeZone& zone = berlin) {
    // The text carries no offset, so parsing yields a time in the machine's own zone. setTimeZone
    // then keeps the clock reading and swaps the zone, which makes the result the same wherever
    // the tests run.
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    time.setTimeZone(zone);
    return SleepDiagnosticEvent::dateFrom(time);
}

// The added Z makes the parser yield UTC, so an expected value names one exact instant, even in an
// hour that a local clock shows twice.
double utc(const QString& text) {
    return SleepDiagnosticEvent::dateFrom(QDateTime::fromString(text + QStringLiteral("Z"), Qt::ISODate));
}

// Gives each event a fresh random id, because a journal with a repeated id is refused. Measurement
// time and external power stay unset; a test that needs them fills them in afterwards.
SleepDiagnosticEvent event(Kind kind, double date, std::optional<QUuid> session = {},
                           std::optional<qint64> battery = {}) {
    SleepDiagnosticEvent made;
    made.id = QUuid::createUuid();
    made.date = date;
    made.kind = kind;
    made.detail = QStringLiteral("detail");
    made.sessionID = session;
    made.batteryPercentage = battery;
    return made;
}

// The zone is used twice: to place the wall time now on the time line, and again by the interval,
// whose day limits depend on local time.
SleepDiagnosticInterval period(SleepDiagnosticPeriod which, const QString& now,
                               const QTimeZone& zone = berlin) {
    return sleepperiod::interval(which, SleepDiagnosticEvent::dateTime(local(now, zone)), zone);
}

// Builds one journal that sits on the limits and must pass, then breaks one rule at a time on
// copies of it. The passing base proves that each refusal comes from the single change made.
TEST(SleepDiagnosticJournalTest, validationRefusesEveryBrokenLimitAndAcceptsTheLimitsThemselves) {
    SleepDiagnosticJournal full;
    for (int index = 0; index < SleepDiagnosticJournal::eventLimit; ++index)
        full.events.append(event(Kind::battery, index, {}, 100));
    // One event takes the longest detail and another the lowest battery value, while the loop
    // above already gave the rest the highest, 100.
    full.events[0].detail = QString(512, QLatin1Char('x'));
    full.events[1].batteryPercentage = 0;
    EXPECT_TRUE(full.isValid());
    // A letter with its accent counts as one character.
    full.events[2].detail =
        QString(512, QLatin1Char('e')).replace(QLatin1Char('e'), QStringLiteral("e\u0301"));
    // The text now holds 1,024 UTF-16 units but 512 visible characters, so a check on
    // QString::size() would wrongly refuse it.
    EXPECT_TRUE(full.isValid());

    // Each entry names a rule and makes the one change that breaks it. The name is printed on
    // failure, since the loop below has a single assertion for them all.
    const std::vector<std::pair<const char*, std::function<void(SleepDiagnosticJournal&)>>> broken{
        {"retention 14",
         [](auto& j) {
             j.retentionDays = 14;
         }},
        {"version 2",
         [](auto& j) {
             j.version = 2;
         }},
        {"2,001 events",
         [](auto& j) {
             // The journal already holds eventLimit events, so a single append is enough to go
             // past the cap.
             j.events.append(event(Kind::woke, 1));
         }},
        {"a repeated id",
         [](auto& j) {
             j.events[5].id = j.events[4].id;
         }},
        {"battery 101",
         [](auto& j) {
             j.events[3].batteryPercentage = 101;
         }},
        {"battery -1",
         [](auto& j) {
             j.events[3].batteryPercentage = -1;
         }},
        {"513 characters",
         [](auto& j) {
             j.events[3].detail = QString(513, QLatin1Char('x'));
         }},
        {"an infinite date",
         [](auto& j) {
             j.events[3].date = std::numeric_limits<double>::infinity();
         }},
        {"an undefined measurement time",
         [](auto& j) {
             j.events[3].batteryMeasuredAt = std::nan("");
         }},
    };
    for (const auto& [name, breakIt] : broken) {
        // A fresh copy for each case keeps the changes apart. If they piled up, the first one,
        // retention 14, would make every later case fail validation for the wrong reason.
        SleepDiagnosticJournal journal = full;
        breakIt(journal);
        EXPECT_FALSE(journal.isValid()) << name;
    }
    EXPECT_TRUE(SleepDiagnosticJournal{}.isValid()) << "an empty list passes";
}

// Writes a journal, reads it back, then edits the stored JSON to find out what the reader
// tolerates and what it refuses.
TEST(SleepDiagnosticJournalTest, theStoredFormRoundTripsAndAnyWrongKeyMakesTheWholeJournalUnreadable) {
    SleepDiagnosticJournal journal;
    journal.recordingEnabled = true;
    journal.retentionDays = 30;
    // The first event has every optional field set and the second has none, so both forms go
    // through the round trip. The fractions .5 and .25 are exact in binary, which lets the
    // comparison be exact too.
    auto first = event(Kind::sessionStarted, 1234.5, QUuid::createUuid(), 80);
    first.batteryMeasuredAt = 1200.25;
    first.isExternalPower = false;
    journal.events = {first, event(Kind::woke, 2000)};
    const QByteArray stored = journal.toJson();
    const auto read = SleepDiagnosticJournal::fromJson(stored);
    ASSERT_TRUE(read.has_value()) << read.error().message.toStdString();
    EXPECT_EQ(*read, journal);

    const QJsonObject object = QJsonDocument::fromJson(stored).object();
    const QJsonObject written = object[QStringLiteral("events")].toArray()[1].toObject();
    // QJsonObject::keys() returns sorted names, so this checks which keys exist and says nothing
    // about their order in the stored text.
    EXPECT_EQ(written.keys(), (QStringList{"date", "detail", "id", "kind"}))
        << "absent optional fields are left out";
    // QUuid::toString() gives lower-case digits, so the writer has to convert them; dropping that
    // step would fail here.
    EXPECT_EQ(written[QStringLiteral("id")].toString(), written[QStringLiteral("id")].toString().toUpper());

    // Returns the stored journal with its first event altered. Qt's JSON types are values, so the
    // changed event must be put back into the array and the array back into the object. The
    // captured original stays intact for the next case.
    auto withEvent = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject copy = object;
        QJsonArray events = copy[QStringLiteral("events")].toArray();
        QJsonObject changed = events[0].toObject();
        change(changed);
        events[0] = changed;
        copy[QStringLiteral("events")] = events;
        return QJsonDocument(copy).toJson();
    };
    auto without = [&](const char* key) {
        QJsonObject copy = object;
        copy.remove(QLatin1String(key));
        return QJsonDocument(copy).toJson();
    };
    // Three deviations that must not cost the user the diary: ids in lower case, an explicit null
    // in place of a missing optional field, and a key the reader does not know.
    EXPECT_TRUE(SleepDiagnosticJournal::fromJson(withEvent([](QJsonObject& e) {
                    e[QStringLiteral("id")] = e[QStringLiteral("id")].toString().toLower();
                    e[QStringLiteral("sessionID")] = QJsonValue::Null;
                    e[QStringLiteral("unknown")] = 3;
                })).has_value())
        << "lower-case ids, null optionals and other keys are read";
    // Each entry has one defect. Those made by withEvent spoil only the first event and leave the
    // second intact, yet the whole journal must be refused; the reader may not skip a bad event
    // and go on.
    const std::vector<std::pair<const char*, QByteArray>> unreadable{
        {"no events key", without("events")},
        {"no version", without("version")},
        {"kind in another case",
         withEvent([](QJsonObject& e) { e[QStringLiteral("kind")] = QStringLiteral("Woke"); })},
        {"unknown kind",
         withEvent([](QJsonObject& e) { e[QStringLiteral("kind")] = QStringLiteral("dozed"); })},
        {"date as text", withEvent([](QJsonObject& e) { e[QStringLiteral("date")] = QStringLiteral("1"); })},
        {"missing detail", withEvent([](QJsonObject& e) { e.remove(QStringLiteral("detail")); })},
        {"fractional battery",
         withEvent([](QJsonObject& e) { e[QStringLiteral("batteryPercentage")] = 80.5; })},
        {"short id", withEvent([](QJsonObject& e) { e[QStringLiteral("id")] = QStringLiteral("1234"); })},
        {"not JSON", QByteArray("{\"version\":")},
        {"an array", QByteArray("[]")},
    };
    for (const auto& [name, data] : unreadable)
        EXPECT_FALSE(SleepDiagnosticJournal::fromJson(data).has_value()) << name;
    // Written by hand instead of by toJson, so it fixes the key names and version 1 on its own.
    // Renaming a key in writer and reader together would pass the round trip but fail here.
    EXPECT_TRUE(SleepDiagnosticJournal::fromJson(
                    R"({"version":1,"recordingEnabled":false,"retentionDays":7,"events":[]})")
                    .has_value());
}

// Pruning works in two steps: first by date against the retention, then by list position against
// the cap. The two halves of this test exercise one step each.
TEST(SleepDiagnosticJournalTest,
     pruningDropsWhatIsPastTheRetentionWhereverItStandsThenTheOldestBeyondTheCap) {
    SleepDiagnosticJournal journal;
    journal.retentionDays = 1;
    const auto kept = event(Kind::woke, local("2026-05-09T12:00:00"));
    // With a retention of one day and noon as now, the limit is noon the day before. The event at
    // 11:59 is expired and stands between two that stay, so pruning must look at the whole list
    // and not stop at the first event it keeps.
    journal.events = {event(Kind::woke, local("2026-05-10T11:00:00")),
                      event(Kind::woke, local("2026-05-09T11:59:00")), kept};
    journal.prune(local("2026-05-10T12:00:00"));
    ASSERT_EQ(journal.events.size(), 2);
    EXPECT_EQ(journal.events[1], kept) << "exactly the retention ago is kept";

    journal.events.clear();
    // Dates fall by one second per event, so the last of the 2,050 lies about 34 minutes before
    // 11:00. All are well inside the retention, which leaves only the cap to remove anything.
    for (int index = 0; index < 2050; ++index)
        journal.events.append(event(Kind::battery, local("2026-05-10T11:00:00") - index));
    // 2,050 events against a cap of 2,000 means 50 go from the front, so the one at index 50 must
    // become the first. It is newer than all those behind it, which shows that position decides.
    const auto fiftieth = journal.events[50];
    journal.prune(local("2026-05-10T12:00:00"));
    ASSERT_EQ(journal.events.size(), 2000);
    EXPECT_EQ(journal.events.first(), fiftieth) << "the first in list order go, not the oldest dates";
}

// Checks that period limits are set by local clock readings and not by fixed numbers of hours.
TEST(SleepDiagnosticJournalTest, periodRangesFollowTheWallClockAcrossDaylightSavingChanges) {
    // now is a wall time in zone, while start and end are UTC, so each row spells out the offset
    // that applies at either limit.
    struct Case {
        const char* name;
        SleepDiagnosticPeriod period;
        QString now;
        QTimeZone zone;
        QString start;
        QString end;
    };
    const QTimeZone havana("America/Havana");
    // Last night runs from 18:00 the day before to 10:00, or to now if that is earlier. In the
    // spring row 18:00 is 17:00 UTC and 10:00 is 08:00 UTC, which makes 15 hours; in autumn 16:00
    // to 09:00 UTC makes 17. Adding a fixed 16 hours to the start would miss both.
    const std::vector<Case> cases{
        {"last night at noon ends at ten", SleepDiagnosticPeriod::lastNight, "2026-05-10T12:00:00", berlin,
         "2026-05-09T16:00:00", "2026-05-10T08:00:00"},
        {"last night at eight ends now", SleepDiagnosticPeriod::lastNight, "2026-05-10T08:00:00", berlin,
         "2026-05-09T16:00:00", "2026-05-10T06:00:00"},
        {"last night just after midnight", SleepDiagnosticPeriod::lastNight, "2026-05-10T00:30:00", berlin,
         "2026-05-09T16:00:00", "2026-05-09T22:30:00"},
        {"last night over the spring change is 15 hours", SleepDiagnosticPeriod::lastNight,
         "2026-03-29T12:00:00", berlin, "2026-03-28T17:00:00", "2026-03-29T08:00:00"},
        {"last night over the autumn change is 17 hours", SleepDiagnosticPeriod::lastNight,
         "2026-10-25T12:00:00", berlin, "2026-10-24T16:00:00", "2026-10-25T09:00:00"},
        {"today", SleepDiagnosticPeriod::today, "2026-05-10T12:00:00", berlin, "2026-05-09T22:00:00",
         "2026-05-10T10:00:00"},
        {"a day without midnight starts at the first time that exists", SleepDiagnosticPeriod::today,
         "2026-03-08T12:00:00", havana, "2026-03-08T05:00:00", "2026-03-08T16:00:00"},
        {"a day whose midnight repeats starts at the first one", SleepDiagnosticPeriod::today,
         "2026-11-01T12:00:00", havana, "2026-11-01T04:00:00", "2026-11-01T17:00:00"},
        {"last night after a skipped midnight", SleepDiagnosticPeriod::lastNight, "2026-03-08T12:00:00",
         havana, "2026-03-07T23:00:00", "2026-03-08T14:00:00"},
        {"seven calendar days across the spring change", SleepDiagnosticPeriod::week, "2026-04-01T12:00:00",
         berlin, "2026-03-25T11:00:00", "2026-04-01T10:00:00"},
    };
    for (const Case& each : cases) {
        const auto range = period(each.period, each.now, each.zone);
        // Both sides pass through dateTime, so two instants are compared, and a failure is easier
        // to read than two raw numbers of seconds.
        EXPECT_EQ(SleepDiagnosticEvent::dateTime(range.start),
                  SleepDiagnosticEvent::dateTime(utc(each.start)))
            << each.name;
        EXPECT_EQ(SleepDiagnosticEvent::dateTime(range.end), SleepDiagnosticEvent::dateTime(utc(each.end)))
            << each.name;
    }
    // Minus 1e12 seconds is more than 31,000 years before date zero, far earlier than a real
    // event.
    const auto all = period(SleepDiagnosticPeriod::all, "2026-05-10T12:00:00");
    EXPECT_TRUE(all.contains(-1e12));
    // Raw values match by exact case; other spellings give no period instead of falling back to
    // one.
    EXPECT_EQ(sleepperiod::fromRawValue(QStringLiteral("Last Night")), SleepDiagnosticPeriod::lastNight);
    EXPECT_EQ(sleepperiod::fromRawValue(QStringLiteral("last night")), std::nullopt);
}

// A request opens a stretch of sleep and the next wake closes it. The resulting stretches are cut
// to the period and merged before they are added up.
TEST(SleepDiagnosticJournalTest, sleepIsCountedOnlyBetweenPairedRequestsAndWakesInsideThePeriod) {
    const auto lastNight = period(SleepDiagnosticPeriod::lastNight, "2026-05-10T12:00:00");
    const auto today = period(SleepDiagnosticPeriod::today, "2026-05-10T12:00:00");
    const QList<SleepDiagnosticEvent> night{event(Kind::sleepRequested, local("2026-05-09T23:00:00")),
                                            event(Kind::woke, local("2026-05-10T07:00:00"))};
    EXPECT_EQ(SleepDiagnosticEvent::sleepPeriods(night, lastNight).asleep, 8 * 3600);
    // The same night gives 7 hours instead of 8, because today starts at midnight and cuts off the
    // hour from 23:00.
    EXPECT_EQ(SleepDiagnosticEvent::sleepPeriods(night, today).asleep, 7 * 3600);

    // asleep is in seconds. wakes counts wake events dated inside the period, whether or not they
    // close a request.
    struct Case {
        const char* name;
        QList<SleepDiagnosticEvent> events;
        double asleep;
        qint64 wakes;
    };
    // A clock change discards the open request, since the times on either side cannot be compared.
    // A wake dated before its request uses that request up, so the wake at 08:00 does not pair
    // with 07:00 and add an hour. In the last row, adding the stretches up without merging would
    // give 14 + 14 + 2 = 30 hours in a 16-hour period.
    const std::vector<Case> cases{
        {"the later of two requests counts; a second wake adds nothing",
         {event(Kind::sleepRequested, local("2026-05-09T22:00:00")),
          event(Kind::sleepRequested, local("2026-05-09T23:00:00")),
          event(Kind::woke, local("2026-05-10T07:00:00")), event(Kind::woke, local("2026-05-10T08:00:00"))},
         8 * 3600,
         2},
        {"a clock change between them",
         {event(Kind::sleepRequested, local("2026-05-09T23:00:00")),
          event(Kind::clockChanged, local("2026-05-10T01:00:00")),
          event(Kind::woke, local("2026-05-10T07:00:00"))},
         0,
         1},
        {"a wake dated before its request",
         {event(Kind::sleepRequested, local("2026-05-10T07:00:00")),
          event(Kind::woke, local("2026-05-09T23:00:00")), event(Kind::woke, local("2026-05-10T08:00:00"))},
         0,
         2},
        {"a wake exactly at the period's end belongs to it",
         {event(Kind::sleepRequested, local("2026-05-10T09:00:00")),
          event(Kind::woke, local("2026-05-10T10:00:00"))},
         3600,
         1},
        {"a night recorded twice, and a nap dated inside it, count once: 14 of the period's 16 hours (the wakes at 11 "
         "are after it)",
         {event(Kind::sleepRequested, local("2026-05-09T20:00:00")), event(Kind::woke, local("2026-05-10T11:00:00")),
          event(Kind::sleepRequested, local("2026-05-09T20:00:00")), event(Kind::woke, local("2026-05-10T11:00:00")),
          event(Kind::sleepRequested, local("2026-05-10T01:00:00")), event(Kind::woke, local("2026-05-10T03:00:00"))},
         14 * 3600,
         1},
    };
    for (const Case& each : cases) {
        const auto summary = SleepDiagnosticEvent::sleepPeriods(each.events, lastNight);
        EXPECT_EQ(summary.asleep, each.asleep) << each.name;
        EXPECT_EQ(summary.wakes, each.wakes) << each.name;
    }
}

// Sessions are matched by id, and the time they cover is counted once however many run at the same
// moment.
TEST(SleepDiagnosticJournalTest, keptAwakeMergesOverlapsAndCountsOnlyCompletedSessions) {
    const auto today = period(SleepDiagnosticPeriod::today, "2026-05-10T20:00:00");
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid(),
                d = QUuid::createUuid();
    const QList<SleepDiagnosticEvent> overlapping{
        event(Kind::sessionStarted, local("2026-05-10T10:00:00"), a),
        event(Kind::sessionStarted, local("2026-05-10T10:30:00"), b),
        event(Kind::sessionEnded, local("2026-05-10T11:00:00"), a),
        event(Kind::sessionEnded, local("2026-05-10T12:00:00"), b),
        // Touching intervals merge.
        event(Kind::sessionStarted, local("2026-05-10T12:00:00"), c),
        event(Kind::sessionEnded, local("2026-05-10T12:30:00"), c)};
    // The sessions last 1, 1.5 and 0.5 hours, 3 in all, but together they cover only 10:00 to
    // 12:30.
    EXPECT_EQ(SleepDiagnosticEvent::sleepPeriods(overlapping, today).keptAwake, 2.5 * 3600);

    // No pair here is complete: a has an end but no start, b never ends, c has a recording stop
    // between its start and end, the next pair carries no session id, and d is still open. An
    // unknown length counts as nothing and is not estimated.
    const QList<SleepDiagnosticEvent> unfinished{
        event(Kind::sessionEnded, local("2026-05-10T09:00:00"), a),
        event(Kind::sessionStarted, local("2026-05-10T10:00:00"), b),
        event(Kind::sessionStarted, local("2026-05-10T11:00:00"), c),
        event(Kind::recordingStopped, local("2026-05-10T11:30:00")),
        event(Kind::sessionEnded, local("2026-05-10T12:00:00"), c),
        event(Kind::sessionStarted, local("2026-05-10T13:00:00")),
        event(Kind::sessionEnded, local("2026-05-10T14:00:00")),
        event(Kind::sessionStarted, local("2026-05-10T15:00:00"), d)};
    EXPECT_EQ(SleepDiagnosticEvent::sleepPeriods(unfinished, today).keptAwake, 0);
}

// The range is 18:00 to 10:00, so the 99 at noon and the 10 at 11:00 fall outside it. What remains
// starts at 80 and ends at 72, which gives -8.
TEST(SleepDiagnosticJournalTest, batteryChangeIsTheLastMinusTheFirstValueInsideThePeriod) {
    const auto lastNight = period(SleepDiagnosticPeriod::lastNight, "2026-05-10T12:00:00");
    const QList<SleepDiagnosticEvent> values{event(Kind::battery, local("2026-05-09T12:00:00"), {}, 99),
                                             event(Kind::battery, local("2026-05-09T23:00:00"), {}, 80),
                                             event(Kind::woke, local("2026-05-10T03:00:00"), {}, 75),
                                             event(Kind::battery, local("2026-05-10T07:00:00"), {}, 72),
                                             event(Kind::battery, local("2026-05-10T11:00:00"), {}, 10)};
    EXPECT_EQ(SleepDiagnosticEvent::sleepPeriods(values, lastNight).batteryChange, -8);
    // The first two events leave only the 80 inside the period. One value gives no difference, and
    // the result is absent rather than 0, which would claim a steady battery.
    EXPECT_EQ(SleepDiagnosticEvent::sleepPeriods(values.mid(0, 2), lastNight).batteryChange, std::nullopt);
}

// The first event given has the later date, 10 against 5, so an export that sorted by date would
// fail the comparisons at the end.
TEST(SleepDiagnosticJournalTest, theExportIsAPrettyArrayInTheGivenOrderWithSortedKeys) {
    auto first = event(Kind::woke, 10);
    first.batteryPercentage = 50;
    const auto second = event(Kind::sleepRequested, 5);
    const auto bytes = SleepDiagnosticEvent::exportJSON({first, second});
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(bytes->contains("\n    {")) << "pretty-printed";
    // indexOf finds the first occurrence, and the first event has all three keys, so the positions
    // compared belong to the same object.
    EXPECT_LT(bytes->indexOf("\"batteryPercentage\""), bytes->indexOf("\"date\""));
    EXPECT_LT(bytes->indexOf("\"date\""), bytes->indexOf("\"detail\""));
    const QJsonArray array = QJsonDocument::fromJson(*bytes).array();
    ASSERT_EQ(array.size(), 2);
    EXPECT_EQ(SleepDiagnosticEvent::fromJson(array[0].toObject()).value(), first);
    EXPECT_EQ(SleepDiagnosticEvent::fromJson(array[1].toObject()).value(), second);

    auto broken = first;
    // JSON has no number for infinity, so one such date makes the whole export fail instead of
    // writing a changed value.
    broken.date = std::numeric_limits<double>::infinity();
    EXPECT_FALSE(SleepDiagnosticEvent::exportJSON({broken}).has_value());
}

} // namespace
} // namespace talvorn
