/*
 * Checks the value types behind Keep Awake: lengths, safety rules, shortcuts, session texts,
 * conditions, stored preferences, offered applications and command-line requests. The tests need
 * no bus, event loop or real clock; times are passed in as arguments and stored settings come from
 * a fake. Many of them are tables that sit right at a limit, with one value just inside and one
 * just outside, and the user-visible sentences are compared word for word, so rewording one means
 * changing it here too.
 */
#include "TALVORN/power/keepawake/AwakeApplications.h"
#include "TALVORN/power/keepawake/KeepAwakeCondition.h"
#include "TALVORN/power/keepawake/KeepAwakeEnvironment.h"
#include "TALVORN/power/keepawake/KeepAwakeLength.h"
#include "TALVORN/power/keepawake/KeepAwakeSession.h"
#include "TALVORN/power/keepawake/KeepAwakeSessionKind.h"
#include "TALVORN/power/keepawake/KeepAwakeSettings.h"
#include "TALVORN/power/keepawake/KeepAwakeTaskCommand.h"
#include "platform/instances/RunningApplications.h"
#include "platform/testing/FakeDefaults.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace talvorn {
namespace {

// A fixed moment in UTC that is handed in as the present time, so results depend neither on the
// day of the run nor on the machine's time zone.
const QDateTime start(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);

TEST(KeepAwakeRecordsTest, lengthsAreValidForUpToSevenDaysAhead) {
    const auto invalid = [](const KeepAwakeLength& length) { return length.validationMessage(start).has_value(); };
    // Exactly seven days, 7 × 24 × 3600 = 604'800 seconds, is still allowed; half a second more is
    // refused below.
    EXPECT_FALSE(invalid(KeepAwakeLength::duration(604'800)));
    EXPECT_FALSE(invalid(KeepAwakeLength::indefinitely()));
    EXPECT_FALSE(invalid(KeepAwakeLength::until(start.addSecs(60))));
    // Infinity and NaN are listed because a plain range check can miss them: every ordered
    // comparison with NaN is false, so it is neither too small nor too large.
    for (const double seconds : {604'800.5, 0.0, -5.0, std::numeric_limits<double>::infinity(),
                                 std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(invalid(KeepAwakeLength::duration(seconds))) << seconds;
    // The end has to lie after the present moment; an end equal to it is already refused.
    EXPECT_TRUE(invalid(KeepAwakeLength::until(start)));
    EXPECT_EQ(KeepAwakeLength::duration(0).validationMessage(start),
              QStringLiteral("Choose a future end time or a duration of up to 7 days."));
}

TEST(KeepAwakeRecordsTest, safetyChecksComeInTheirOrder) {
    // Percentage, battery present, on external power.
    const auto reading = [](std::optional<int> percentage, std::optional<bool> present, std::optional<bool> external) {
        // All three fields are optional, and an empty one means that the value could not be read,
        // which the rules treat differently from false.
        BatterySnapshot snapshot;
        snapshot.percentage = percentage;
        snapshot.isPresent = present;
        snapshot.isExternalPower = external;
        return snapshot;
    };
    // Battery use is forbidden here while the low-battery stop keeps its default, so both rules
    // are in force together.
    KeepAwakePreferences both;
    both.stopOnBattery = true;
    struct Case {
        BatterySnapshot battery;
        bool critical;
        KeepAwakePreferences preferences;
        std::optional<QString> message;
    };
    const QString power = QStringLiteral("Keep Awake requires external power with your current safety settings.");
    const QString unknown = QStringLiteral("The power source could not be checked. Connect power and try again.");
    const QString unchecked = QStringLiteral("Battery safety could not be checked. Refresh the power status and try again.");
    const QString limit = QStringLiteral("Keep Awake stopped at the battery limit of 10%. Connect power to start again.");
    // Without the low-battery stop even 1% on battery gives no message, as the last case shows.
    KeepAwakePreferences off;
    off.stopAtLowBattery = false;
    // With the default preferences the limit is inclusive: 10% on battery stops, 11% does not. The
    // same rule is silent when no battery is present or external power is connected, even at 5%.
    // An unreadable percentage on battery is refused rather than taken as fine, and so is an
    // unknown power source when battery use is forbidden.
    const Case cases[] = {
        {reading(100, true, true), true, both,
         QStringLiteral("Keep Awake stopped because your computer reached a critical thermal state.")},
        {reading(100, true, std::nullopt), false, both, unknown},
        {reading(100, true, false), false, both, power},
        {reading(5, false, false), false, KeepAwakePreferences{}, std::nullopt},
        {reading(5, true, true), false, KeepAwakePreferences{}, std::nullopt},
        {reading(std::nullopt, true, false), false, KeepAwakePreferences{}, unchecked},
        {reading(10, true, false), false, KeepAwakePreferences{}, limit},
        {reading(11, true, false), false, KeepAwakePreferences{}, std::nullopt},
        {reading(1, true, false), false, off, std::nullopt},
    };
    // The extra parentheses around the braces keep the macro from taking the commas inside them as
    // argument separators.
    for (const Case& c : cases)
        EXPECT_EQ((KeepAwakeEnvironment{c.battery, c.critical}.safetyMessage(c.preferences)), c.message)
            << c.message.value_or("none").toStdString();
}

TEST(KeepAwakeRecordsTest, shortcutsAreValidOnlyWhenEverySetOneIs) {
    const KeyboardShortcut good{2, QStringLiteral("D"), ShortcutModifiers(ShortcutModifiers::control)};
    // No shortcut set at all is a valid state, since both are optional.
    EXPECT_TRUE(KeepAwakeShortcuts{}.isValid());
    EXPECT_TRUE((KeepAwakeShortcuts{good, good}.isValid())) << "the two are not compared";
    // Each bad shortcut differs from a valid one in a single part: key code, empty label, label of
    // 33 characters, or modifiers. 17 is 16 + 1, so one unaccepted bit spoils the set even beside
    // an accepted one. A good first shortcut does not make up for a bad second one.
    for (const KeyboardShortcut& bad : {KeyboardShortcut{128, "D", ShortcutModifiers(1)},
                                        KeyboardShortcut{2, "", ShortcutModifiers(1)},
                                        KeyboardShortcut{2, QString(33, 'x'), ShortcutModifiers(1)},
                                        KeyboardShortcut{2, "D", ShortcutModifiers(8)},
                                        KeyboardShortcut{2, "D", ShortcutModifiers(17)}})
        EXPECT_FALSE((KeepAwakeShortcuts{good, bad}.isValid())) << bad.keyLabel.toStdString();
}

TEST(KeepAwakeRecordsTest, sessionTextsFollowTheirRules) {
    // A session without an end time is the indefinite one; no separate flag is set for it.
    KeepAwakeSession session;
    session.startedAt = start;
    EXPECT_EQ(session.lengthText(), QStringLiteral("Until you stop"));
    EXPECT_EQ(session.kindText(), QStringLiteral("Indefinitely"));
    EXPECT_EQ(session.remainingText(start), QStringLiteral("Until you end the session"));
    const struct {
        double minutes;
        const char* text;
    } lengths[] = {{89.5, "1 hour 30 min"}, {0.4, "1 minutes"}, {45, "45 minutes"}, {120, "2 hours"}, {125, "2 hours 5 min"}, {60, "1 hour"}};
    // Lengths are rounded to whole minutes, with one minute as the least: 89.5 becomes 90 and
    // reads as 1 hour 30 min, while 0.4 reads as 1 minutes. The minutes part is left out when it
    // is zero, as for 120.
    for (const auto& length : lengths) {
        session.endsAt = start.addMSecs(qint64(length.minutes * 60'000));
        EXPECT_EQ(session.lengthText(), QString::fromUtf8(length.text)) << length.minutes;
    }
    EXPECT_EQ(session.kindText(), QStringLiteral("Timed session"));
    // The end is now 3'600'000 ms after the start, and each row gives the milliseconds already
    // passed. At 3'599'800 there are 200 ms left, which round up to 0:01, so the countdown does
    // not show zero early. At 3'355'000 there are 245 seconds left, or 4:05. Past the end the text
    // changes to Ending….
    session.endsAt = start.addSecs(3600);
    const struct {
        qint64 before;
        const char* text;
    } remaining[] = {{3'599'800, "0:01 remaining"}, {0, "1:00:00 remaining"}, {1000, "59:59 remaining"}, {3'601'000, "Ending\u2026"}, {3'355'000, "4:05 remaining"}};
    for (const auto& r : remaining)
        EXPECT_EQ(session.remainingText(start.addMSecs(r.before)), QString::fromUtf8(r.text)) << r.before;

    // The end time is still set here, yet the rule's title replaces both the length and the timed
    // label, so an origin takes precedence over the end time. Such a session also refuses changes
    // to its time.
    session.origin = KeepAwakeRuleOrigin{QUuid::createUuid(), QStringLiteral("Downloads"), QStringLiteral("detail")};
    EXPECT_EQ(session.lengthText(), QStringLiteral("Downloads"));
    EXPECT_EQ(session.kindText(), QStringLiteral("Automatic \u00B7 Downloads"));
    EXPECT_FALSE(session.canChangeTime());
}

TEST(KeepAwakeRecordsTest, conditionsDescribeAndValidateTheirValues) {
    const auto process = [](qint32 pid, quint64 ticks, QString name) {
        return KeepAwakeCondition::process({{pid, ticks, 1000}, std::move(name)});
    };
    // A PID of seven digits shows that the number is written without group separators.
    EXPECT_EQ(process(1234567, 9, "make").detailText(), QStringLiteral("While make (PID 1234567) is running"));
    // A name of 1024 characters is the longest accepted. The refused ones each break one part: a
    // name one character longer, an empty name, a PID of 0 or start ticks of 0.
    EXPECT_EQ(process(1, 9, QString(1024, 'x')).validationMessage(), std::nullopt);
    for (const auto& bad : {process(1, 9, QString(1025, 'x')), process(1, 9, ""), process(0, 9, "a"), process(1, 0, "a")})
        EXPECT_EQ(bad.validationMessage(), QStringLiteral("Choose a running process."));

    const QUrl file = QUrl::fromLocalFile(QStringLiteral("/home/u/video.mp4"));
    EXPECT_EQ(KeepAwakeCondition::file(file, 30).detailText(), QStringLiteral("Watching changes to video.mp4"));
    // Both ends of the range are allowed; half a second outside either one is refused, and so are
    // infinity and NaN.
    for (const double seconds : {30.0, 3600.0})
        EXPECT_EQ(KeepAwakeCondition::file(file, seconds).validationMessage(), std::nullopt);
    for (const double seconds : {29.5, 3600.5, std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_EQ(KeepAwakeCondition::file(file, seconds).validationMessage(),
                  QStringLiteral("Choose an inactivity period between 30 seconds and 1 hour."));
    // Both the address and the 5 seconds are wrong here. The answer names the file, so the file is
    // checked before the period.
    EXPECT_EQ(KeepAwakeCondition::file(QUrl("https://example.org/a"), 5).validationMessage(),
              QStringLiteral("Choose a file on a local disk."));
    EXPECT_EQ(KeepAwakeCondition::application({{1, {}}, "Editor", {}}).validationMessage(), std::nullopt);
}

TEST(KeepAwakeRecordsTest, sessionKindsReadOnlyTheirExactTexts) {
    EXPECT_EQ(keepAwakeSessionKindFromText(QStringLiteral("While a File Is Changing")), KeepAwakeSessionKind::file);
    // Matching is case-sensitive, and an unknown text gives no kind rather than a default one.
    EXPECT_EQ(keepAwakeSessionKindFromText(QStringLiteral("while a file is changing")), std::nullopt);
    EXPECT_EQ(allKeepAwakeSessionKinds().size(), 6);
}

TEST(KeepAwakeRecordsTest, storedPreferencesFallBackClampAndDropBadShortcuts) {
    // Puts raw JSON under the preferences key and reads it through a new KeepAwakeSettings, so
    // stored text can be tried that toJson would not write.
    const auto load = [](const QByteArray& json) {
        auto defaults = std::make_shared<platform::FakeDefaults>();
        defaults->setValue(QString(KeepAwakeSettings::preferencesKey), json);
        return KeepAwakeSettings(defaults).loadKeepAwakePreferences();
    };
    // Shortcuts and the lid setting may be missing from a stored record; they stay unset and the
    // rest is still read.
    const auto plain = load(R"({"keepDisplayAwake":true,"stopOnBattery":true,"stopAtLowBattery":false,"lowBatteryPercentage":20})");
    EXPECT_TRUE(plain.keepDisplayAwake);
    EXPECT_FALSE(plain.shortcuts.has_value());
    EXPECT_FALSE(plain.lidClosed.has_value());
    // Here stopOnBattery is missing, and the whole record is given up for the defaults; the parts
    // that were stored properly are not kept.
    EXPECT_EQ(load(R"({"keepDisplayAwake":true,"stopAtLowBattery":false,"lowBatteryPercentage":20})"), KeepAwakePreferences{});
    // A percentage out of range does not discard the record but is moved to the nearest limit: 2
    // becomes 5, and 80 becomes 50.
    EXPECT_EQ(load(R"({"keepDisplayAwake":false,"stopOnBattery":false,"stopAtLowBattery":true,"lowBatteryPercentage":2})").lowBatteryPercentage, 5);
    EXPECT_EQ(load(R"({"keepDisplayAwake":false,"stopOnBattery":false,"stopAtLowBattery":true,"lowBatteryPercentage":80})").lowBatteryPercentage, 50);
    EXPECT_FALSE(load(R"({"keepDisplayAwake":false,"stopOnBattery":false,"stopAtLowBattery":true,"lowBatteryPercentage":10,
                        "shortcuts":{"toggle":{"keyCode":2,"keyLabel":"D","modifiers":8}}})").shortcuts.has_value());
    // One byte more than 16 KiB, all blanks, holds no record and gives the defaults.
    EXPECT_EQ(load(QByteArray(16'385, ' ')), KeepAwakePreferences{});

    // Sets the optional parts, with one shortcut present and the other not, so the round trip
    // would show if either were lost or an unset one came back as set.
    KeepAwakePreferences full;
    full.shortcuts = KeepAwakeShortcuts{KeyboardShortcut{2, "D", ShortcutModifiers(1)}, std::nullopt};
    full.lidClosed = true;
    EXPECT_EQ(KeepAwakePreferences::fromJson(full.toJson()), full);
}

TEST(KeepAwakeRecordsTest, eachRunningApplicationIsOfferedOnceByItsEarliestProcess) {
    const QDateTime boot(QDate(2026, 1, 5), QTime(8, 0), Qt::UTC);
    // The last argument is the launch time in minutes after boot, which decides which process of
    // an application is the earliest.
    const auto app = [&](qint64 pid, const char* identifier, const char* name, int minutes) {
        platform::RunningApplication application;
        application.pid = pid;
        application.identifier = QString::fromUtf8(identifier);
        application.name = QString::fromUtf8(name);
        application.launchDate = boot.addSecs(minutes * 60);
        return application;
    };
    // Firefox comes twice under one identifier, with the later process first in the list, so
    // taking the first entry found would give 40 instead of 30. The final 7 matches the PID of the
    // TALVORN entry, which is left out of the result.
    const QList<AwakeApplication> offered = awakeapplications::running(
        {app(40, "org.mozilla.firefox", "Firefox", 5), app(30, "org.mozilla.firefox", "Firefox", 1),
         app(50, "org.gnome.Terminal", "Terminal", 2), app(7, "app.talvorn.mac", "TALVORN", 0)},
        7);
    ASSERT_EQ(offered.size(), 2);
    EXPECT_EQ(offered[0].name, QStringLiteral("Firefox"));
    EXPECT_EQ(offered[0].id.processID, 30) << "the browser's first process, not a helper";
    EXPECT_EQ(offered[1].name, QStringLiteral("Terminal"));
}

TEST(KeepAwakeRecordsTest, taskCommandsReadTheirVerbsFromTheCommandLine) {
    // The result has two layers. An empty optional means that the arguments hold no keep-awake
    // request at all; otherwise it holds either a command or the error that explains the refusal.
    EXPECT_FALSE(KeepAwakeTaskCommand::fromArguments({"TALVORN", "file.txt"}).has_value());
    // Hides the date of the same name for the rest of this test. It takes two dereferences to
    // reach the command, one for each layer.
    const auto start = KeepAwakeTaskCommand::fromArguments({"TALVORN", "--keep-awake-start", "Backup", "--minutes", "90", "--display"});
    ASSERT_TRUE(start && *start);
    EXPECT_EQ((**start).subject, QStringLiteral("Backup"));
    EXPECT_EQ((**start).minutes, 90);
    EXPECT_TRUE((**start).display);
    // A command has to survive the trip through JSON unchanged, with the subject, minutes and
    // display flag all set.
    EXPECT_EQ(KeepAwakeTaskCommand::fromJson((**start).toJson()), **start);
    // A request of another kind is told apart from a keep-awake request that lacks a part.
    const QJsonObject unknown{{QStringLiteral("verb"), QStringLiteral("frobnicate")}};
    EXPECT_EQ(KeepAwakeTaskCommand::fromJson(unknown).error().message,
              QStringLiteral("The request is not one this copy of TALVORN knows."));
    // A missing verb is answered like an unknown one, since neither tells what was asked for.
    EXPECT_EQ(KeepAwakeTaskCommand::fromJson({}).error().message,
              QStringLiteral("The request is not one this copy of TALVORN knows."));
    // The verb is still there, so the request is recognised and the error is about the missing
    // minutes instead.
    QJsonObject lacking = (**start).toJson();
    lacking.remove(QStringLiteral("minutes"));
    EXPECT_EQ(KeepAwakeTaskCommand::fromJson(lacking).error().message,
              QStringLiteral("The keep-awake task request is incomplete."));
    const auto finish = KeepAwakeTaskCommand::fromArguments({"TALVORN", "--keep-awake-finish", "ID", "--outcome", "cancelled"});
    ASSERT_TRUE(finish && *finish);
    EXPECT_EQ((**finish).outcome, AwakeTaskOutcome::cancelled);
    const auto joined = KeepAwakeTaskCommand::fromArguments({"TALVORN", "--keep-awake-finish", "ID", "--outcome=failed"});
    ASSERT_TRUE(joined && *joined);
    EXPECT_EQ((**joined).outcome, AwakeTaskOutcome::failed) << "a value joined with = counts";
    const auto joinedName = KeepAwakeTaskCommand::fromArguments({"TALVORN", "--keep-awake-start=build", "--minutes=5"});
    ASSERT_TRUE(joinedName && *joinedName) << "the verb's subject may be joined with = too";
    EXPECT_EQ((**joinedName).subject, QStringLiteral("build"));
    EXPECT_EQ((**joinedName).minutes, 5);

    // Each refusal names what was wrong; none falls back to a default the user did not ask for.
    const struct {
        // The tables pin down the parser's strictness: an option cannot serve as the name, a
        // shortened option such as --minute is not completed, an empty value after = counts as
        // missing, and options of one verb are refused for the other. The 10080 minutes are 7 × 24
        // × 60, the same seven days that limit a session's length.
        QStringList arguments;
        const char* sentence;
    } refused[] = {
        {{"TALVORN", "--keep-awake-start"}, "--keep-awake-start needs a name."},
        {{"TALVORN", "--keep-awake-start", "--minutes", "5"}, "--keep-awake-start needs a name."},
        {{"TALVORN", "--keep-awake-start", "a", "--minutes", "x"}, "--minutes takes a whole number from 1 to 10080, not “x”."},
        {{"TALVORN", "--keep-awake-start", "a", "--minutes", "0"}, "--minutes takes a whole number from 1 to 10080, not “0”."},
        {{"TALVORN", "--keep-awake-start", "a", "--minutes"}, "--minutes needs a value."},
        {{"TALVORN", "--keep-awake-start", "a", "--minute", "5"}, "“--minute” is not an option of --keep-awake-start."},
        {{"TALVORN", "--keep-awake-start="}, "--keep-awake-start needs a name."},
        {{"TALVORN", "--keep-awake-finish=ID", "ID2"}, "“ID2” is not an option of --keep-awake-finish."},
        {{"TALVORN", "--keep-awake-start", "a", "--outcome", "failed"}, "“--outcome” is not an option of --keep-awake-start."},
        {{"TALVORN", "--keep-awake-start", "a", "--display=yes"}, "--display takes no value."},
        {{"TALVORN", "--keep-awake-start", "a", "--display", "--display"}, "--display is given more than once."},
        {{"TALVORN", "--keep-awake-start", "a", "extra"}, "“extra” is not an option of --keep-awake-start."},
        {{"TALVORN", "--keep-awake-finish", "a", "--outcome", "done"}, "--outcome takes completed, failed or cancelled, not “done”."},
        {{"TALVORN", "--keep-awake-finish", "a", "--outcome=faild"}, "--outcome takes completed, failed or cancelled, not “faild”."},
        {{"TALVORN", "--keep-awake-finish", "a", "--minutes", "5"}, "“--minutes” is not an option of --keep-awake-finish."},
    };
    for (const auto& bad : refused) {
        const auto parsed = KeepAwakeTaskCommand::fromArguments(bad.arguments);
        // The outer layer must be filled: an empty one would mean that the mistyped request was
        // taken for an ordinary start of the program.
        ASSERT_TRUE(parsed.has_value()) << bad.arguments.join(' ').toStdString();
        ASSERT_FALSE(parsed->has_value()) << bad.arguments.join(' ').toStdString();
        // Only the beginning is compared, because the usage hint checked next is part of the same
        // message. The expected text is read as UTF-8 for its curly quotes.
        EXPECT_TRUE(parsed->error().message.startsWith(QString::fromUtf8(bad.sentence)))
            << parsed->error().message.toStdString();
        EXPECT_TRUE(parsed->error().message.contains(QStringLiteral("Use --keep-awake-start <name>")));
    }
    // Without a controller to act on, the command reports that the feature is disabled instead of
    // using the null pointer.
    EXPECT_EQ(KeepAwakeTaskCommand{}.perform(nullptr).error().kind, AwakeTaskError::Kind::disabled);
}

} // namespace
} // namespace talvorn
