/*
 * Feeds triggers with contexts, power readings and times built by hand, and checks whether they
 * match, what occurrence the match names and when it ends. The last argument of match is the
 * occurrence consumed before, which decides between several instances of one application.
 * Applications are identified by process and launch time, schedule windows by their starting day.
 * The last test covers the JSON form that the triggers are stored in.
 */
#include "TALVORN/power/awakerules/KeepAwakeTrigger.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

namespace talvorn {
namespace {

const QTimeZone utc = QTimeZone::utc();
const QDateTime nineAM(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);

KeepAwakeRuleApplication editor(const QString& path = QStringLiteral("/usr/share/applications/org.example.Editor.desktop")) {
    return {QStringLiteral("org.example.Editor"), QUrl::fromLocalFile(path), QStringLiteral("Editor")};
}

// Process id and launch time together identify the instance in an occurrence. An offset of 5 gives
// a launch at 09:05, one of -60 a launch at 08:00.
KeepAwakeTriggerContext::Application running(const KeepAwakeRuleApplication& target, qint32 pid, int minutesAfterNine) {
    return {target, {pid, nineAM.addSecs(60 * minutesAfterNine)}};
}

TEST(KeepAwakeTriggerMatchTest, applicationTriggersFollowOneRunningInstance) {
    const KeepAwakeTrigger trigger{KeepAwakeTrigger::Application{editor()}};
    KeepAwakeTriggerContext context;
    EXPECT_FALSE(trigger.match(context, true, nineAM, utc, std::nullopt)) << "not running";

    // The copy under /opt has both the lowest process id and the earliest launch, so choosing by
    // either without comparing the path would pick it. The wanted instance, 10, also does not come
    // first in the list.
    context.applications = {running(editor(), 20, 5), running(editor(), 10, 0),
                            running(editor(QStringLiteral("/opt/editor/org.example.Editor.desktop")), 5, -60)};
    const auto first = trigger.match(context, true, nineAM, utc, std::nullopt);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->occurrence, (KeepAwakeTriggerOccurrence{AwakeApplication::ID{10, nineAM}}))
        << "the earliest launch of the same application at the same place; the copy elsewhere is another app";
    EXPECT_FALSE(first->endsAt.has_value());

    // Process 10 started earlier and wins when nothing was consumed. Naming process 20 as the last
    // occurrence turns the choice around, so a second launch does not look like a new occurrence.
    const KeepAwakeTriggerOccurrence later{AwakeApplication::ID{20, nineAM.addSecs(300)}};
    EXPECT_EQ(trigger.match(context, true, nineAM, utc, later)->occurrence, later)
        << "the instance consumed before keeps its occurrence while it runs";
    EXPECT_FALSE((KeepAwakeTrigger{KeepAwakeTrigger::Application{}}.match(context, true, nineAM, utc, std::nullopt)));
}

TEST(KeepAwakeTriggerMatchTest, scheduleWindowsNameTheDayTheyStarted) {
    const KeepAwakeTrigger night{KeepAwakeSchedule{{7}, 1320, 120}}; // Saturday 22:00 to 02:00
    // This is a Sunday, which is not in the set. The match comes from the window that opened on
    // Saturday the 14th, because an end of 120 lies below the start of 1320 and so falls on the
    // next day.
    const QDateTime halfPastOne(QDate(2026, 3, 15), QTime(1, 30), Qt::UTC);
    const auto match = night.match({}, std::nullopt, halfPastOne, utc, std::nullopt);
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->occurrence, (KeepAwakeTriggerOccurrence{KeepAwakeTriggerOccurrence::Schedule{"2026-03-14"}}));
    EXPECT_EQ(match->endsAt, QDateTime(QDate(2026, 3, 15), QTime(2, 0), Qt::UTC));
    // 01:30 plus 1800 seconds is exactly 02:00, so the end minute no longer belongs to the window.
    EXPECT_FALSE(night.match({}, std::nullopt, halfPastOne.addSecs(1800), utc, std::nullopt));
}

TEST(KeepAwakeTriggerMatchTest, displayAndConditionTriggers) {
    const KeepAwakeTrigger display{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    KeepAwakeTriggerContext context;
    context.hasExternalDisplay = true;
    EXPECT_FALSE(display.match(context, std::nullopt, nineAM, utc, std::nullopt)) << "no power reading";
    EXPECT_FALSE(display.match(context, false, nineAM, utc, std::nullopt));
    EXPECT_EQ(display.match(context, true, nineAM, utc, std::nullopt)->occurrence,
              (KeepAwakeTriggerOccurrence{KeepAwakeTriggerOccurrence::DisplayConnection{}}));

    AwakeSystemConditions battery;
    battery.predicates = {AwakePredicate{QUuid::createUuid(), AwakePredicateKind::batteryAtLeast, {}, 50, true}};
    const KeepAwakeTrigger conditions{battery};
    EXPECT_FALSE(conditions.match(context, true, nineAM, utc, std::nullopt)) << "undetermined gives no match";
    context.batteryPercentage = 80;
    EXPECT_EQ(conditions.match(context, true, nineAM, utc, std::nullopt)->occurrence,
              (KeepAwakeTriggerOccurrence{KeepAwakeTriggerOccurrence::SystemConditions{}}));
    // With a schedule the occurrence names the day of the window instead of the bare conditions.
    // 09:00 on a Monday is the first minute of the window, so the start belongs to it.
    battery.schedule = KeepAwakeSchedule{}; // weekdays 09:00 to 17:00
    const auto windowed = KeepAwakeTrigger{battery}.match(context, true, nineAM, utc, std::nullopt);
    ASSERT_TRUE(windowed.has_value());
    EXPECT_EQ(windowed->occurrence, (KeepAwakeTriggerOccurrence{KeepAwakeTriggerOccurrence::Schedule{"2026-03-09"}}));
    EXPECT_EQ(windowed->endsAt, nineAM.addSecs(8 * 3600));
}

TEST(KeepAwakeTriggerMatchTest, jsonHoldsExactlyOneCase) {
    const auto read = [](const char* json) {
        return KeepAwakeTrigger::fromJson(QJsonDocument::fromJson(json).object());
    };
    EXPECT_EQ(read(R"({"externalDisplayAndPower":{}})"), (KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}}));
    for (const char* wrong : {R"({"externalDisplayAndPower":{},"schedule":{}})", "{}"}) {
        const auto failed = read(wrong);
        ASSERT_FALSE(failed.has_value());
        EXPECT_EQ(failed.error().message, QStringLiteral("Invalid number of keys found, expected one."));
    }
    // The unknown key "x" does not count towards the one expected key, while two known cases above
    // are refused.
    EXPECT_TRUE(read(R"({"schedule":{"_0":{"weekdays":[2,3],"startMinute":540,"endMinute":1020}},"x":1})").has_value());
    const KeepAwakeTrigger unchosen{KeepAwakeTrigger::Application{}};
    EXPECT_EQ(unchosen.toJson(), QJsonDocument::fromJson(R"({"application":{}})").object());
    EXPECT_EQ(KeepAwakeTrigger::fromJson(unchosen.toJson()), unchosen);
}

} // namespace
} // namespace talvorn
