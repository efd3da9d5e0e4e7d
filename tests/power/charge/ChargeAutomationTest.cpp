/*
 * Pins down how charge rules are checked, matched against the clock, used to choose a profile, and
 * stored. A rule combines weekdays, a window in minutes since midnight and a display condition;
 * `matches` judges one rule, and `choose` takes the first in list order that applies and whose
 * profile exists. Weekdays run from 1 for Sunday to 7 for Saturday. A stored set loads as a whole
 * or not at all.
 */
#include "TALVORN/power/charge/ChargeAutomation.h"
#include "TALVORN/power/charge/ChargeProfileLibrary.h"
#include "tests/power/charge/MemoryBatteryData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// UTC has no clock changes, so minutes since midnight and the time of day always agree in these
// tests.
const QTimeZone zone = QTimeZone::utc();

// 2026-12-18 is a Friday (6 in rule numbering).
QDateTime at(int day, int hour, int minute) { return QDateTime(QDate(2026, 12, day), QTime(hour, minute), zone); }

// Equal start and end, as in `rule({6}, 0, 0)`, stand for the whole day. Tests that need a profile
// or a switched-off rule set those fields afterwards.
ChargeProfileRule rule(QSet<qint64> days, qint64 start, qint64 end,
                       ChargeProfileRule::DisplayCondition display = ChargeProfileRule::DisplayCondition::any) {
    ChargeProfileRule r;
    r.name = QStringLiteral("Rule");
    r.weekdays = std::move(days);
    r.startMinute = start;
    r.endMinute = end;
    r.display = display;
    return r;
}

// A valid rule needs a name that is more than spaces, at least one weekday from 1 to 7, and a
// start from 0 to 1439. An end before the start is fine: 1439 to 0 is the last minute of the day.
TEST(ChargeAutomationTest, ruleChecks) {
    struct Case {
        const char* what;
        ChargeProfileRule rule;
        bool valid;
    };
    ChargeProfileRule blank = rule({1}, 0, 0);
    blank.name = QStringLiteral("  ");
    const Case cases[] = {
        {"plain", rule({1, 7}, 0, 0), true},
        {"no weekdays", rule({}, 0, 0), false},
        {"weekday 0", rule({0}, 0, 0), false},
        {"weekday 8", rule({8}, 0, 0), false},
        {"start 1440", rule({1}, 1440, 0), false},
        {"start -1", rule({1}, -1, 0), false},
        {"1439 to 0", rule({1}, 1439, 0), true},
        {"blank name", blank, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule.isValid(), c.valid) << c.what;
}

TEST(ChargeAutomationTest, windowsByWeekdayAndOverMidnight) {
    struct Case {
        const char* what;
        ChargeProfileRule rule;
        QDateTime now;
        bool external;
        bool applies;
    };
    using D = ChargeProfileRule::DisplayCondition;
    // From 09:00 (540) to 17:00 (1020). The start belongs to the window and the end does not, so
    // 16:59 matches and 17:00 no longer does.
    const ChargeProfileRule office = rule({6}, 540, 1020);
    // From 22:00 (1320) to 06:00 (360) the next day. The weekday is the one on which the window
    // starts: Saturday 05:59 still belongs to Friday's window, while Friday 05:00 would need
    // Thursday (5) in the set.
    const ChargeProfileRule night = rule({6}, 1320, 360);
    ChargeProfileRule off = rule({6}, 0, 0);
    off.enabled = false;
    // The Sunday 01:00 case covers the wrap of the week, where the day before weekday 1 is weekday
    // 7.
    const Case cases[] = {
        {"all day", rule({6}, 0, 0), at(18, 3, 0), false, true},
        {"all day, other weekday", rule({5}, 0, 0), at(18, 3, 0), false, false},
        {"09:00", office, at(18, 9, 0), false, true},
        {"16:59", office, at(18, 16, 59), false, true},
        {"08:59", office, at(18, 8, 59), false, false},
        {"17:00", office, at(18, 17, 0), false, false},
        {"Friday 23:00", night, at(18, 23, 0), false, true},
        {"Saturday 05:59", night, at(19, 5, 59), false, true},
        {"Saturday 06:00", night, at(19, 6, 0), false, false},
        {"Friday 05:00", night, at(18, 5, 0), false, false},
        {"Friday 05:00 with Thursday", rule({5, 6}, 1320, 360), at(18, 5, 0), false, true},
        {"Saturday night into Sunday", rule({7}, 1320, 360), at(20, 1, 0), false, true},
        {"external wanted, none", rule({6}, 0, 0, D::externalConnected), at(18, 12, 0), false, false},
        {"external wanted, present", rule({6}, 0, 0, D::externalConnected), at(18, 12, 0), true, true},
        {"built-in only, external present", rule({6}, 0, 0, D::builtInOnly), at(18, 12, 0), true, false},
        {"switched off", off, at(18, 12, 0), false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.rule.matches(c.now, zone, c.external), c.applies) << c.what;
}

TEST(ChargeAutomationTest, theFirstApplyingRuleWithAnExistingProfileDecides) {
    ChargeProfileLibrary library = ChargeProfileLibrary::makeDefault();
    const NamedChargeProfile travel{QUuid::createUuid(), QStringLiteral("Travel"), {100, 95, 45}};
    const NamedChargeProfile work{QUuid::createUuid(), QStringLiteral("Work"), {70, 60, 40}};
    // `saving` hands back a changed library, so the result has to be assigned for the profile to
    // be kept.
    library = *library.saving(travel);
    library = *library.saving(work);
    // Set by hand after the saves, so the fallback checked at the end is a known profile that no
    // rule names.
    library.selectedID = library.profiles[0].id;

    ChargeAutomation automation;
    // Applies all Friday and stands first, but its profile is not in the library, so it must be
    // passed over and not end the search.
    ChargeProfileRule deleted = rule({6}, 0, 0);
    deleted.profileID = QUuid::createUuid();
    ChargeProfileRule first = rule({6}, 540, 1020);
    first.profileID = work.id;
    ChargeProfileRule second = rule({6}, 0, 0);
    second.profileID = travel.id;
    automation.rules = {deleted, first, second};
    // At 10:00 both `first` and `second` apply and the earlier one wins. At 18:00, minute 1080,
    // `first` is over and `second` decides. On Saturday no rule applies, so the selected profile
    // is used.
    EXPECT_EQ(automation.choose(library, at(18, 10, 0), zone, false)->id, work.id);
    EXPECT_EQ(automation.choose(library, at(18, 18, 0), zone, false)->id, travel.id);
    EXPECT_EQ(automation.choose(library, at(19, 18, 0), zone, false)->id, library.profiles[0].id);
}

TEST(ChargeAutomationTest, storedRuleSetsLoadOnlyWhenWholeAndValid) {
    testing::MemoryBatteryData store;
    // Nothing stored is not a failure: it loads as the default set, and loading writes nothing
    // back.
    const auto empty = ChargeAutomation::load(store);
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, ChargeAutomation{});
    EXPECT_EQ(store.writes, 0);

    ChargeAutomation automation;
    automation.enabled = true;
    // 32 rules are the most a set may hold; the copy below with a 33rd is invalid.
    for (int i = 0; i < 32; ++i)
        automation.rules.append(rule({1, 2}, i, 600));
    ASSERT_TRUE(automation.save(store));
    EXPECT_EQ(*ChargeAutomation::load(store), automation);

    ChargeAutomation tooMany = automation;
    tooMany.rules.append(rule({1}, 0, 0));
    EXPECT_FALSE(tooMany.isValid());
    ChargeAutomation sameIds = ChargeAutomation{};
    // The same rule twice means the same id twice, which makes the set invalid, and `save` refuses
    // it too.
    sameIds.rules = {automation.rules[0], automation.rules[0]};
    EXPECT_FALSE(sameIds.isValid());
    EXPECT_FALSE(sameIds.save(store));

    const QJsonObject good = QJsonDocument::fromJson(automation.encode()).object();
    // Changes the first rule of an otherwise valid set, so a refusal can have no other cause. The
    // JSON values are copies, which is why the rule and the array are put back in place after the
    // change.
    const auto withRule = [&](auto change) {
        QJsonObject object = good;
        QJsonArray rules = object[QStringLiteral("rules")].toArray();
        QJsonObject first = rules[0].toObject();
        change(first);
        rules[0] = first;
        object[QStringLiteral("rules")] = rules;
        return QJsonDocument(object).toJson(QJsonDocument::Compact);
    };
    // An unknown display word, a missing field and a weekday that is not a whole number.
    for (const QByteArray& bytes : {withRule([](QJsonObject& r) { r[QStringLiteral("display")] = QStringLiteral("docked"); }),
                                    withRule([](QJsonObject& r) { r.remove(QStringLiteral("endMinute")); }),
                                    withRule([](QJsonObject& r) { r[QStringLiteral("weekdays")] = QJsonArray{1.5}; })}) {
        store.values.insert(ChargeAutomation::storageSuffix, bytes);
        // One bad rule out of 32 refuses the whole set, and the stored bytes stay as they are and
        // are not replaced by defaults.
        EXPECT_FALSE(ChargeAutomation::load(store));
        EXPECT_EQ(store.values.value(ChargeAutomation::storageSuffix), bytes);
    }
}

} // namespace
} // namespace talvorn
