/*
 * Checks the keep-awake rules from a single condition up to the stored rule set. Conditions form a
 * set, a set can be the trigger of a rule, rules make up a configuration, and the store keeps that
 * configuration as JSON bytes; a fault at a lower level makes the levels above it invalid. The
 * helpers build valid values, so that a case can spoil one thing and blame the result on it.
 * Schedules are tested at fixed UTC times, which keeps the outcome independent of the machine's
 * clock and zone.
 */
#include "TALVORN/power/awakerules/AwakeSystemConditions.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleRunState.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleStore.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <cmath>
#include <limits>

namespace talvorn {
namespace {

// Each call makes a fresh id, because a set refuses conditions that share one. The default
// threshold of 50 lies within the percentage range and the idle range alike, so cases about other
// things need not give one.
AwakePredicate predicate(AwakePredicateKind kind, QString value = {}, double threshold = 50, bool flag = true) {
    return AwakePredicate{QUuid::createUuid(), kind, std::move(value), threshold, flag};
}

// The trigger chosen here needs no further data, so the rule is valid as it stands. Rules from
// separate calls also have different ids, which the rule set test relies on.
KeepAwakeRule validRule(QString name = QStringLiteral("Nightly backup")) {
    KeepAwakeRule rule;
    rule.name = std::move(name);
    rule.trigger = KeepAwakeTrigger{KeepAwakeTrigger::ExternalDisplayAndPower{}};
    return rule;
}

TEST(AwakeRulesTest, everyConditionRuleGivesItsMessage) {
    using K = AwakePredicateKind;
    // Expected for anything but two groups of four hexadecimal digits, in either case. "+5ac" and
    // "-2a8" have the right length and would pass a number conversion that takes a sign, so each
    // character has to be a digit.
    const QString usb = QStringLiteral("Use the USB vendor:product ID, such as 1234:abcd.");
    // Host names get this message, and so does an address with a zone: "fe80::1" is accepted,
    // "fe80::1%en0" is not.
    const QString address = QStringLiteral("Enter a numeric IPv4 or IPv6 address, not a hostname.");
    // Linux interface names have at most 15 characters, so 16 are refused. Dots, hyphens and
    // underscores are allowed inside a name, but ".." and a trailing space are not.
    const QString interface = QStringLiteral("Use a network interface name such as en0 or utun3.");
    // Both ends are probed: 0.5 is too low, 100 is still accepted and 101 is too high.
    const QString percent = QStringLiteral("Use a percentage from 1 to 100.");
    // The general message, for a threshold that is not finite, even on a kind that is about a
    // flag, and for a value of 513 characters.
    const QString invalid = QStringLiteral("The condition value is invalid.");
    // An empty message means the condition is accepted. The cases sit on the limits where they
    // can: 29 seconds of idle time are refused and 86,400 accepted. A value of spaces only counts
    // as no value.
    const struct {
        AwakePredicate predicate;
        std::optional<QString> message;
    } cases[] = {
        {AwakePredicate{}, std::nullopt},
        {predicate(K::batteryAtLeast, {}, 0.5), percent},
        {predicate(K::batteryAtLeast, {}, 100), std::nullopt},
        {predicate(K::cpuAbove, {}, 101), percent},
        {predicate(K::idleAtLeast, {}, 29), QStringLiteral("Idle time must be 30\u201386,400 seconds.")},
        {predicate(K::idleAtLeast, {}, 86'400), std::nullopt},
        {predicate(K::externalPower, {}, std::numeric_limits<double>::infinity()), invalid},
        {predicate(K::frontmostApplication, QString(513, 'a')), invalid},
        {predicate(K::mountedVolume, QStringLiteral("   ")), QStringLiteral("Choose a value for Mounted Volume.")},
        {predicate(K::usbDevice, QStringLiteral("05ac:12a8")), std::nullopt},
        {predicate(K::usbDevice, QStringLiteral("05AC:12A8")), std::nullopt},
        {predicate(K::usbDevice, QStringLiteral("5ac:12a8")), usb},
        {predicate(K::usbDevice, QStringLiteral("05ac:12a8:1")), usb},
        {predicate(K::usbDevice, QStringLiteral("05ac-12a8")), usb},
        {predicate(K::usbDevice, QStringLiteral("05ac:12g8")), usb},
        {predicate(K::usbDevice, QStringLiteral("+5ac:12a8")), usb},
        {predicate(K::usbDevice, QStringLiteral("05ac:-2a8")), usb},
        {predicate(K::ipAddress, QStringLiteral("192.168.1.10")), std::nullopt},
        {predicate(K::ipAddress, QStringLiteral("fe80::1")), std::nullopt},
        {predicate(K::ipAddress, QStringLiteral("localhost")), address},
        {predicate(K::ipAddress, QStringLiteral("fe80::1%en0")), address},
        {predicate(K::networkInterface, QStringLiteral("en0")), std::nullopt},
        {predicate(K::networkInterface, QStringLiteral("br-1a2b")), std::nullopt},
        {predicate(K::networkInterface, QStringLiteral("eth0.100")), std::nullopt},
        {predicate(K::networkInterface, QStringLiteral("wg_home")), std::nullopt},
        {predicate(K::networkInterface, QStringLiteral("en0 ")), interface},
        {predicate(K::networkInterface, QStringLiteral("..")), interface},
        {predicate(K::networkInterface, QString(16, 'a')), interface},
        {predicate(K::bluetoothDevice, QStringLiteral("AA:BB")), std::nullopt},
    };
    // Uses EXPECT, so one wrong case does not hide the next; the printed kind and value tell which
    // one failed.
    for (const auto& c : cases)
        EXPECT_EQ(c.predicate.validationMessage(), c.message)
            << awakepredicatekind::rawValue(c.predicate.kind).toStdString() << " " << c.predicate.value.toStdString();
    // The empty string has no character that could offend, so the answer for it is false.
    EXPECT_TRUE(containsNonAlphanumericCharacter(QStringLiteral("br-1")));
    EXPECT_FALSE(containsNonAlphanumericCharacter(QString()));
}

TEST(AwakeRulesTest, conditionSetsNeedOneToEightDistinctConditions) {
    const QString message = QStringLiteral("Use between 1 and 8 distinct conditions.");
    AwakeSystemConditions conditions;
    // A newly made set is already valid, so it must start out with at least one condition.
    EXPECT_EQ(conditions.validationMessage(), std::nullopt);
    conditions.predicates.clear();
    EXPECT_EQ(conditions.validationMessage(), message);
    // The list was emptied above, so this gives exactly nine, one more than allowed.
    for (int i = 0; i < 9; ++i)
        conditions.predicates.append(predicate(AwakePredicateKind::cpuAbove));
    EXPECT_EQ(conditions.validationMessage(), message);
    // Both conditions agree in kind, value and threshold and differ only in their id, so it is the
    // id that makes them distinct.
    conditions.predicates = {predicate(AwakePredicateKind::cpuAbove), predicate(AwakePredicateKind::cpuAbove)};
    EXPECT_EQ(conditions.validationMessage(), std::nullopt) << "two of one kind are fine";
    // Sharing an id is enough to make the set invalid again.
    conditions.predicates[1].id = conditions.predicates[0].id;
    EXPECT_EQ(conditions.validationMessage(), message);
}

TEST(AwakeRulesTest, conditionsEvaluateToTrueFalseOrUnavailable) {
    using R = AwakeConditionResult;
    // Only USB devices, addresses and audio output are filled in. Readings left unset, such as the
    // CPU load, are unknown rather than zero, and conditions on them come out as unavailable.
    KeepAwakeTriggerContext context;
    context.system.usbDevices = QList<AwakeDeviceChoice>{{QStringLiteral("05ac:12a8"), QStringLiteral("Keyboard")}};
    context.system.addresses = QSet<QString>{QStringLiteral("fe80::1"), QStringLiteral("10.0.0.1")};
    context.system.audioOutput = AwakeDeviceChoice{QStringLiteral("Speakers-UID"), QStringLiteral("Speakers")};
    // The second argument is the state of external power. Where it is nullopt, or {} in the calls
    // below, the state is unknown, which matters only to conditions that ask about power.
    EXPECT_EQ(AwakePredicate{}.matches(context, true), R::isTrue);
    EXPECT_EQ(AwakePredicate{}.matches(context, std::nullopt), R::unavailable);
    // USB ids match regardless of case, whereas the audio output on the next line must match
    // exactly.
    EXPECT_EQ(predicate(AwakePredicateKind::usbDevice, "05AC:12A8").matches(context, {}), R::isTrue);
    EXPECT_EQ(predicate(AwakePredicateKind::audioOutput, "speakers-uid").matches(context, {}), R::isFalse);
    // Addresses are compared by meaning, not as text: "fe80:0:0::1" is another spelling of the
    // stored "fe80::1". An IPv4 address wrapped in IPv6 still does not equal the plain 10.0.0.1.
    EXPECT_EQ(predicate(AwakePredicateKind::ipAddress, "fe80:0:0::1").matches(context, {}), R::isTrue);
    EXPECT_EQ(predicate(AwakePredicateKind::ipAddress, "::ffff:10.0.0.1").matches(context, {}), R::isFalse);
    EXPECT_EQ(predicate(AwakePredicateKind::runningApplication, "org.gnome.Nautilus").matches(context, {}), R::isFalse);
    EXPECT_EQ(predicate(AwakePredicateKind::cpuAbove).matches(context, {}), R::unavailable);

    // Gives no schedule, so the current time passed here has no influence on the result.
    const auto combine = [&](AwakeSystemConditions::Mode mode, QList<AwakePredicate> predicates) {
        return AwakeSystemConditions{std::nullopt, mode, predicates}.matches(context, true, QDateTime::currentDateTimeUtc(),
                                                                              QTimeZone::utc());
    };
    const AwakePredicate yes = AwakePredicate{};
    // Wants external power to be absent, while combine() says it is present, so this is a certain
    // no.
    const AwakePredicate no = predicate(AwakePredicateKind::externalPower, {}, 50, false);
    const AwakePredicate unknown = predicate(AwakePredicateKind::cpuAbove);
    // An unknown condition makes the result unavailable only while it could still decide it. With
    // "all", one false settles the matter as false; with "any", one true settles it as true.
    EXPECT_EQ(combine(AwakeSystemConditions::Mode::all, {yes, unknown}), R::unavailable);
    EXPECT_EQ(combine(AwakeSystemConditions::Mode::all, {no, unknown}), R::isFalse);
    EXPECT_EQ(combine(AwakeSystemConditions::Mode::any, {no, unknown}), R::unavailable);
    EXPECT_EQ(combine(AwakeSystemConditions::Mode::any, {yes, unknown}), R::isTrue);

    // Weekdays count from Sunday as 1, so 2 is Monday. The times are minutes after midnight: 540
    // is 9 × 60, or 09:00, and 1020 is 17:00.
    AwakeSystemConditions scheduled{KeepAwakeSchedule{{2}, 540, 1020}, AwakeSystemConditions::Mode::any, {yes}};
    // Noon is minute 720 and lies inside the hours, so only the weekday differs between this
    // Sunday and the Monday after it.
    const QDateTime sundayNoon(QDate(2025, 3, 9), QTime(12, 0), Qt::UTC);
    // The schedule must hold in addition to the conditions. Even in "any" mode a true condition
    // does not help outside the scheduled time.
    EXPECT_EQ(scheduled.matches(context, true, sundayNoon, QTimeZone::utc()), R::isFalse);
    EXPECT_EQ(scheduled.matches(context, true, sundayNoon.addDays(1), QTimeZone::utc()), R::isTrue);
    scheduled.predicates = {predicate(AwakePredicateKind::usbDevice, "05ac:12a8"), unknown};
    EXPECT_EQ(scheduled.summary(), QStringLiteral("Any of: USB Device, CPU Usage \u00B7 Mon \u00B7 09:00\u201317:00"));
}

TEST(AwakeRulesTest, schedulesCrossMidnightAndGiveDayKeys) {
    // 1380 is 23:00 and 60 is 01:00. An end before the start is valid and means that the interval
    // runs into the next day.
    const KeepAwakeSchedule night{{1, 2, 3, 4, 5, 6, 7}, 1380, 60};
    EXPECT_EQ(night.validationMessage(), std::nullopt);
    // The text starts the week on Monday, although the numbers start it on Sunday.
    EXPECT_EQ(night.summary(), QStringLiteral("Mon, Tue, Wed, Thu, Fri, Sat, Sun \u00B7 23:00\u201301:00 (next day)"));
    // Half past midnight on Monday the 10th falls into the interval that began on Sunday the 9th
    // at 23:00.
    const QDateTime halfPastMidnight(QDate(2025, 3, 10), QTime(0, 30), Qt::UTC);
    const auto interval = night.activeInterval(halfPastMidnight, QTimeZone::utc());
    ASSERT_TRUE(interval.has_value());
    // The day key is taken from the start of the interval, so both sides of midnight belong to the
    // same day, here the 9th.
    EXPECT_EQ(KeepAwakeSchedule::dayKey(interval->first, QTimeZone::utc()), QStringLiteral("2025-03-09"));
    // An hour later it is 01:30, past the end at 01:00 and well before the next start at 23:00.
    EXPECT_FALSE(night.activeInterval(halfPastMidnight.addSecs(3600), QTimeZone::utc()).has_value());
    EXPECT_EQ((KeepAwakeSchedule{{}, 0, 10}.validationMessage()), QStringLiteral("Choose at least one day."));
    // One valid day does not make up for an invalid one: 2 is Monday, but 0 lies outside 1 to 7
    // and spoils the whole set.
    EXPECT_EQ((KeepAwakeSchedule{{0, 2}, 0, 10}.validationMessage()), QStringLiteral("Choose at least one day."));
    EXPECT_EQ((KeepAwakeSchedule{{8}, 0, 10}.validationMessage()), QStringLiteral("Choose at least one day."));
    // Equal times are refused and not read as a full day.
    EXPECT_EQ((KeepAwakeSchedule{{2}, 600, 600}.validationMessage()), QStringLiteral("Choose different start and end times."));
}

TEST(AwakeRulesTest, ruleSetsAreValidOnlyWhenEveryRuleIs) {
    KeepAwakeRuleConfiguration configuration;
    EXPECT_TRUE(configuration.isValid());
    // 32 rules are the most a set may hold; the one appended afterwards makes it invalid.
    for (int i = 0; i < 32; ++i)
        configuration.rules.append(validRule());
    EXPECT_TRUE(configuration.isValid());
    configuration.rules.append(validRule());
    EXPECT_FALSE(configuration.isValid());

    // Puts one changed rule into a configuration that is otherwise valid, so the answer depends on
    // that change alone.
    const auto validWith = [](const std::function<void(KeepAwakeRule&)>& change) {
        KeepAwakeRule rule = validRule();
        change(rule);
        return KeepAwakeRuleConfiguration{1, false, {rule}}.isValid();
    };
    EXPECT_FALSE(validWith([](KeepAwakeRule& r) { r.name = QStringLiteral(" \n "); }));
    // The limit of 80 characters applies after trimming: this name has 84 with its spaces and
    // still passes.
    EXPECT_TRUE(validWith([](KeepAwakeRule& r) { r.name = QStringLiteral("  ") + QString(80, 'n') + QStringLiteral("  "); }));
    EXPECT_FALSE(validWith([](KeepAwakeRule& r) { r.name = QString(81, 'n'); }));
    EXPECT_FALSE(validWith([](KeepAwakeRule& r) { r.maximumMinutes = 0; }));
    // The longest duration is 10,080 minutes, which is 7 × 24 × 60, or one week.
    EXPECT_FALSE(validWith([](KeepAwakeRule& r) { r.maximumMinutes = 10'081; }));
    EXPECT_TRUE(validWith([](KeepAwakeRule& r) { r.maximumMinutes = 10'080; }));
    EXPECT_FALSE(validWith([](KeepAwakeRule& r) {
        r.isEnabled = false;
        // An application trigger without a chosen application is incomplete.
        r.trigger = KeepAwakeTrigger{KeepAwakeTrigger::Application{}};
    })) << "a disabled rule is held to the same test";
    EXPECT_FALSE(validWith([](KeepAwakeRule& r) { r.trigger = KeepAwakeTrigger{KeepAwakeSchedule{{2}, 60, 60}}; }));
    EXPECT_TRUE(validWith([](KeepAwakeRule& r) { r.trigger = KeepAwakeTrigger{KeepAwakeSchedule{{2}, 1380, 60}}; }));

    KeepAwakeRuleConfiguration duplicated{1, false, {validRule(), validRule()}};
    // Rules need distinct ids within a set, just as conditions do.
    duplicated.rules[1].id = duplicated.rules[0].id;
    EXPECT_FALSE(duplicated.isValid());
    // Version 1 is the one understood; another version makes even a set without rules invalid.
    EXPECT_FALSE((KeepAwakeRuleConfiguration{2, false, {}}.isValid()));
}

TEST(AwakeRulesTest, applicationTargetsAreDesktopEntriesOtherThanOurs) {
    const QUrl entry = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/org.gnome.Nautilus.desktop"));
    EXPECT_TRUE((KeepAwakeRuleApplication{"org.gnome.Nautilus", entry, "Files"}.isValid()));
    // The ending .desktop is recognized in either case.
    EXPECT_TRUE((KeepAwakeRuleApplication{"x", QUrl::fromLocalFile("/a/X.DESKTOP"), "X"}.isValid()));
    // Both lengths are at their limit, 255 for the identifier and 256 for the name; the next two
    // lines exceed one of them each.
    EXPECT_TRUE((KeepAwakeRuleApplication{QString(255, 'i'), entry, QString(256, 'n')}.isValid()));
    EXPECT_FALSE((KeepAwakeRuleApplication{QString(256, 'i'), entry, "Files"}.isValid()));
    EXPECT_FALSE((KeepAwakeRuleApplication{"org.gnome.Nautilus", entry, QString(257, 'n')}.isValid()));
    EXPECT_FALSE((KeepAwakeRuleApplication{"app.talvorn.mac", entry, "TALVORN"}.isValid()));
    // The address ends in .desktop, but only a local file can be a target.
    EXPECT_FALSE((KeepAwakeRuleApplication{"org.gnome.Nautilus", QUrl("https://x/a.desktop"), "Files"}.isValid()));
    // A location with a broken escape would be stored as nothing: refused when read.
    const QJsonObject broken{{"bundleIdentifier", "org.gnome.Terminal"},
                             {"url", "file:///usr/share/applications/org%gnome.Terminal.desktop"},
                             {"name", "Terminal"}};
    EXPECT_FALSE(KeepAwakeRuleApplication::fromJson(broken).has_value());
    // StrictMode is needed here: in Qt's default tolerant mode the stray percent sign would be
    // repaired, and the address would count as valid.
    EXPECT_FALSE((KeepAwakeRuleApplication{"org.gnome.Terminal", QUrl(broken["url"].toString(), QUrl::StrictMode),
                                           "Terminal"}
                      .isValid()));

    const QString folder = testing::temporaryFolder();
    // The file is closed when the lambda returns, so its content is on disk before fromBundle()
    // reads it. Only then can a test judge what was written.
    const auto entryFile = [&](const QString& name, const QByteArray& content) {
        QFile file(folder + QLatin1Char('/') + name);
        file.open(QIODevice::WriteOnly);
        file.write(content);
        return QUrl::fromLocalFile(file.fileName());
    };
    // The identifier comes from the file name without .desktop, and the display name from the Name
    // key.
    const auto editor = KeepAwakeRuleApplication::fromBundle(
        entryFile("org.example.Editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nExec=editor\n"));
    ASSERT_TRUE(editor.has_value());
    EXPECT_EQ(editor->bundleIdentifier, QStringLiteral("org.example.Editor"));
    EXPECT_EQ(editor->name, QStringLiteral("Editor"));
    // Otherwise complete, so NoDisplay alone is the reason for the refusal.
    EXPECT_FALSE(KeepAwakeRuleApplication::fromBundle(
        entryFile("hidden.desktop", "[Desktop Entry]\nType=Application\nName=H\nExec=h\nNoDisplay=true\n")));
    EXPECT_FALSE(KeepAwakeRuleApplication::fromBundle(entryFile("link.desktop", "[Desktop Entry]\nType=Link\nName=L\nURL=x\n")));
    // The file name yields the application's own identifier, which may not be a target here
    // either.
    EXPECT_FALSE(KeepAwakeRuleApplication::fromBundle(
        entryFile("app.talvorn.mac.desktop", "[Desktop Entry]\nType=Application\nName=TALVORN\nExec=TALVORN\n")));
}

TEST(AwakeRulesTest, ruleSetsRoundTripAndRefuseBrokenJson) {
    KeepAwakeRule conditions = validRule(QStringLiteral("Presenting"));
    // The set carries a schedule, a mode and a condition, so that each optional part takes part in
    // the round trip.
    AwakeSystemConditions payload{KeepAwakeSchedule{}, AwakeSystemConditions::Mode::any,
                                  {predicate(AwakePredicateKind::usbDevice, "05ac:12a8")}};
    conditions.trigger = KeepAwakeTrigger{payload};
    KeepAwakeRule app = validRule(QStringLiteral("Editor"));
    app.trigger = KeepAwakeTrigger{KeepAwakeTrigger::Application{
        KeepAwakeRuleApplication{"org.example.Editor", QUrl::fromLocalFile("/usr/share/applications/e.desktop"), "Editor"}}};
    // Paused is set to true, since a value equal to the default could be lost on the way without
    // being noticed.
    const KeepAwakeRuleConfiguration configuration{1, true, {validRule(), conditions, app}};
    EXPECT_EQ(KeepAwakeRuleConfiguration::fromJson(configuration.toJson()), configuration);
    EXPECT_EQ(QJsonDocument::fromJson(configuration.exportJSON()).object(), configuration.toJson());

    const auto readTrigger = [](const char* json) { return KeepAwakeTrigger::fromJson(QJsonDocument::fromJson(json).object()); };
    // Reading is more lenient than validating: a trigger without an application can be read,
    // though a rule with it is not valid. Unknown keys such as "note" are ignored, and null counts
    // the same as a missing value.
    EXPECT_EQ(readTrigger(R"({"application":{},"note":1})"), KeepAwakeTrigger{KeepAwakeTrigger::Application{}});
    EXPECT_EQ(readTrigger(R"({"application":{"_0":null}})"), KeepAwakeTrigger{KeepAwakeTrigger::Application{}});
    // Two known kinds in one object are refused rather than one of them being picked.
    EXPECT_EQ(readTrigger(R"({"schedule":{"_0":{"weekdays":[2],"startMinute":1,"endMinute":2}},"application":{}})").error().message,
              QStringLiteral("Invalid number of keys found, expected one."));
    EXPECT_FALSE(readTrigger(R"({"other":{}})").has_value());
    // 9.3e19 is beyond the range of a 64-bit integer, where a plain conversion from double would
    // be undefined in C++. The 2.5 below must be refused too, not rounded to a day.
    EXPECT_FALSE(readTrigger(R"({"schedule":{"_0":{"weekdays":[9.3e19],"startMinute":1,"endMinute":2}}})").has_value());
    EXPECT_FALSE(readTrigger(R"({"schedule":{"_0":{"weekdays":[2.5],"startMinute":1,"endMinute":2}}})").has_value());

    QJsonObject rule = validRule().toJson();
    // A missing field is an error and does not fall back to a default, so reading the rule fails
    // as a whole.
    rule.remove(QStringLiteral("keepDisplayAwake"));
    EXPECT_FALSE(KeepAwakeRule::fromJson(rule).has_value());
}

TEST(AwakeRulesTest, theStoreNeverOverwritesWhatItCannotRead) {
    // Shared with the store, so the test can place raw values behind its back and look at what it
    // wrote.
    auto defaults = std::make_shared<platform::FakeDefaults>();
    KeepAwakeRuleStore store(defaults);
    // Nothing stored is no error: it loads as the default configuration.
    ASSERT_TRUE(store.loadKeepAwakeRules().has_value());
    EXPECT_EQ(*store.loadKeepAwakeRules(), KeepAwakeRuleConfiguration{});

    // Well-formed JSON whose version is not accepted, so the error is about the configuration and
    // not about decoding.
    const QByteArray newer = R"({"version":2,"isPaused":false,"rules":[]})";
    defaults->setValue(QString(KeepAwakeRuleStore::rulesKey), newer);
    EXPECT_EQ(store.loadKeepAwakeRules().error().kind, KeepAwakeRuleStoreError::Kind::invalidConfiguration);
    // A string in place of bytes also counts as an invalid configuration; decodingFailed is left
    // for bytes that are not JSON, as with the lone brace below.
    defaults->setValue(QString(KeepAwakeRuleStore::rulesKey), QStringLiteral("text"));
    EXPECT_EQ(store.loadKeepAwakeRules().error().kind, KeepAwakeRuleStoreError::Kind::invalidConfiguration);
    defaults->setValue(QString(KeepAwakeRuleStore::rulesKey), QByteArray("{"));
    EXPECT_EQ(store.loadKeepAwakeRules().error().kind, KeepAwakeRuleStoreError::Kind::decodingFailed);

    QByteArray padded = R"({"version":1,"isPaused":false,"rules":[]})";
    // JSON allows spaces after the value, so the padding changes only the size and brings it
    // exactly to the limit. One more space, added below, must then be refused for its length
    // alone.
    padded.append(QByteArray(KeepAwakeRuleStore::byteLimit - padded.size(), ' '));
    defaults->setValue(QString(KeepAwakeRuleStore::rulesKey), padded);
    EXPECT_TRUE(store.loadKeepAwakeRules().has_value()) << "exactly 131,072 bytes are read";
    defaults->setValue(QString(KeepAwakeRuleStore::rulesKey), padded + ' ');
    EXPECT_FALSE(store.loadKeepAwakeRules().has_value());

    // The rule has an empty name. The save must fail before it writes, so the oversized bytes from
    // the step above stay in place.
    EXPECT_FALSE(store.saveKeepAwakeRules(KeepAwakeRuleConfiguration{1, false, {validRule(QString())}}).has_value());
    EXPECT_EQ(defaults->data(QString(KeepAwakeRuleStore::rulesKey)), padded + ' ') << "an invalid set writes nothing";

    // A reset keeps the unreadable bytes under the recovery key before the store starts over, so
    // the user's data is not lost; loading then gives the default again.
    ASSERT_TRUE(store.resetKeepAwakeRules().has_value());
    EXPECT_EQ(defaults->data(QString(KeepAwakeRuleStore::recoveryKey)), padded + ' ');
    EXPECT_EQ(*store.loadKeepAwakeRules(), KeepAwakeRuleConfiguration{});
}

TEST(AwakeRulesTest, runStatesConsumeScheduleDaysAndExactOccurrences) {
    using Occurrence = KeepAwakeTriggerOccurrence;
    KeepAwakeRuleRunState state;
    EXPECT_EQ(state.outcome, QStringLiteral("Waiting for condition"));
    const Occurrence day{Occurrence::Schedule{QStringLiteral("2025-03-10")}};
    EXPECT_FALSE(state.hasConsumed(day));
    state.consumed = day;
    EXPECT_TRUE(state.hasConsumed(day));
    // From here on each day up to this one counts as used, not just the one in consumed: the 9th
    // is refused although it was never recorded, and the 11th is still open.
    state.latestScheduledDay = QStringLiteral("2025-03-10");
    EXPECT_TRUE(state.hasConsumed(Occurrence{Occurrence::Schedule{QStringLiteral("2025-03-09")}}));
    EXPECT_FALSE(state.hasConsumed(Occurrence{Occurrence::Schedule{QStringLiteral("2025-03-11")}}));

    const QDateTime launched(QDate(2025, 3, 10), QTime(8, 0), Qt::UTC);
    // Replaces the schedule occurrence with a run of an application, which is identified by its
    // process id together with its start time. The system reuses process ids, so 42 started five
    // seconds later is a different run.
    state.consumed = Occurrence{AwakeApplication::ID{42, launched}};
    EXPECT_TRUE(state.hasConsumed(Occurrence{AwakeApplication::ID{42, launched}}));
    EXPECT_FALSE(state.hasConsumed(Occurrence{AwakeApplication::ID{42, launched.addSecs(5)}})) << "a relaunch is new";
}

} // namespace
} // namespace talvorn
