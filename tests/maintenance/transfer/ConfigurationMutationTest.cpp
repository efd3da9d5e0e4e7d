/*
 * Builds lists of setting changes, each a key with a value or with none for a removal, and checks
 * what may be done with such a list. The tests follow a list from its canonical bytes and
 * fingerprint, through its JSON form and its capture from stored settings, to the check before
 * writing and the preparation of a restore. Failures are told apart by the kind of error and not
 * just by their presence. The helper functions between the tests build real feature records, so
 * that the validation table works on bytes the features themselves would write.
 */
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"

#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "platform/testing/FakeDefaults.h"
#include "tests/maintenance/transfer/ConfigurationFixtures.h"
#include "tests/support/TestSupport.h"

#include "TALVORN/power/battery/BatteryPreferences.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
#include "TALVORN/power/keepawake/KeepAwakePreferences.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {
namespace {

using namespace talvorn::testing;
using Kind = ConfigurationTransferError::Kind;

// The switcher and battery keys take data while the metric and transform keys take text; the
// validation table below depends on this split.
const QString switcherKey = QStringLiteral("talvorn.windowSwitcher.v1");
const QString metricKey = QStringLiteral("talvorn.diskSpace.metric");
const QString transformKey = QStringLiteral("talvorn.textActions.transform.v1");
const QString batteryKey = QStringLiteral("talvorn.battery.preferences");

TEST(ConfigurationMutationTest, FingerprintIgnoresListOrderAndJsonKeyOrder) {
    // The two lists differ in the order of their entries, in the order of the object's keys and in
    // white space. None of these carries meaning, so both must give one fingerprint.
    const ConfigurationMutation::List one{change(switcherKey, dataValue("{\"a\": 1, \"b\": [true, null]}")),
                                          change(metricKey, textValue("Logical Size"))};
    const ConfigurationMutation::List two{change(metricKey, textValue("Logical Size")),
                                          change(switcherKey, dataValue("{\"b\":[true,null],\"a\":1}"))};
    ASSERT_OK(ConfigurationMutation::fingerprint(one));
    EXPECT_EQ(*ConfigurationMutation::fingerprint(one), *ConfigurationMutation::fingerprint(two));
    // Swapping the entries must leave the canonical bytes themselves equal, which is a stronger
    // statement than equal digests.
    EXPECT_EQ(*ConfigurationMutation::canonicalData(one),
              *ConfigurationMutation::canonicalData({one.at(1), one.at(0)}));
    // A SHA-256 digest has 32 bytes and each is written as two hexadecimal digits, which gives 64
    // characters.
    EXPECT_EQ(ConfigurationMutation::fingerprint(one)->size(), 64);

    // Only the number under "a" moves from 1 to 2, so a difference here comes from content and not
    // from layout.
    const ConfigurationMutation::List other{change(switcherKey, dataValue("{\"a\":2,\"b\":[true,null]}")),
                                            change(metricKey, textValue("Logical Size"))};
    EXPECT_NE(*ConfigurationMutation::fingerprint(one), *ConfigurationMutation::fingerprint(other));
    // A removal stays in the list as an entry without a value, and must not be mistaken for the
    // same key with data.
    const ConfigurationMutation::List removed{change(switcherKey, std::nullopt),
                                              change(metricKey, textValue("Logical Size"))};
    EXPECT_NE(*ConfigurationMutation::fingerprint(one), *ConfigurationMutation::fingerprint(removed));
}

TEST(ConfigurationMutationTest, FingerprintOfNonJsonDataUsesTheRawBytesAndTheEmptyListHashesBrackets) {
    // The canonical form of an empty list is the two characters of an empty JSON array. It has a
    // fingerprint even though validateChanges refuses to write it.
    EXPECT_EQ(*ConfigurationMutation::fingerprint({}),
              QString::fromLatin1(QCryptographicHash::hash("[]", QCryptographicHash::Sha256).toHex()));
    const ConfigurationMutation::List raw{change(switcherKey, dataValue("not { json"))};
    // The extra blank would vanish if this were parsed as JSON. As the text does not parse, the
    // bytes count as they are and the fingerprints differ.
    const ConfigurationMutation::List spaced{change(switcherKey, dataValue("not {  json"))};
    EXPECT_NE(*ConfigurationMutation::fingerprint(raw), *ConfigurationMutation::fingerprint(spaced));
    // A bare scalar is JSON too: white space around it does not matter.
    EXPECT_EQ(*ConfigurationMutation::fingerprint({change(switcherKey, dataValue(" 12 "))}),
              *ConfigurationMutation::fingerprint({change(switcherKey, dataValue("12"))}));
}

TEST(ConfigurationMutationTest, JsonFormOmitsAnAbsentValueAndRefusesTwoCases) {
    // A removal leaves the member out altogether; it does not write a null.
    EXPECT_FALSE(change(metricKey, std::nullopt).toJson().contains(QStringLiteral("value")));
    const ConfigurationMutation data = change(switcherKey, dataValue("{}"));
    // The value names its kind and then holds the payload under "_0". Data is written as Base64,
    // so the two bytes of an empty object become "e30=".
    EXPECT_EQ(QJsonDocument(data.toJson()).toJson(QJsonDocument::Compact),
              QByteArray(R"({"key":"talvorn.windowSwitcher.v1","value":{"data":{"_0":"e30="}}})"));
    EXPECT_EQ(ConfigurationMutation::fromJson(data.toJson()), data);

    // Each member would be readable alone. Together they leave the kind open, so the reader has to
    // refuse the object and not settle for one of them.
    const QJsonObject both{
        {QStringLiteral("data"), QJsonObject{{QStringLiteral("_0"), QStringLiteral("e30=")}}},
        {QStringLiteral("bool"), QJsonObject{{QStringLiteral("_0"), true}}}};
    const auto refused = ConfigurationValue::fromJson(both);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, QStringLiteral("Invalid number of keys found, expected one."));
}

TEST(ConfigurationMutationTest, CaptureReadsSortedValuesAndRefusesOtherKinds) {
    // Nothing is stored under the metric key, so the capture below has to deal with an absent
    // value as well.
    platform::FakeDefaults defaults(
        {{switcherKey, QByteArray("{}")}, {transformKey, QStringLiteral("plain")}});
    // The switcher key is asked for twice and comes back once. The absent metric comes back as a
    // change without a value, and the result follows key order, not the order of the request.
    const auto captured =
        ConfigurationMutation::currentValues({transformKey, switcherKey, metricKey, switcherKey}, defaults);
    ASSERT_OK(captured);
    EXPECT_EQ(*captured, (ConfigurationMutation::List{change(metricKey, std::nullopt),
                                                      change(transformKey, textValue("plain")),
                                                      change(switcherKey, dataValue("{}"))}));

    // The key is a known one, so the refusal comes from the integer, which is not among the kinds
    // a change can carry.
    defaults.setValue(metricKey, qint64(3));
    EXPECT_EQ(ConfigurationMutation::currentValues({metricKey}, defaults).error().kind, Kind::invalid);
    // Nothing is stored under this key, so it is the key itself that is refused and not its value.
    EXPECT_EQ(
        ConfigurationMutation::currentValues({QStringLiteral("talvorn.enabledModules")}, defaults).error().kind,
        Kind::invalid);
}

// A battery record, padded with trailing blanks to `size` bytes when given.
QByteArray battery(qsizetype size, int lowPercentage = 20) {
    BatteryPreferences preferences;
    preferences.lowPercentage = lowPercentage;
    QByteArray bytes = QJsonDocument(preferences.toJson()).toJson(QJsonDocument::Compact);
    // JSON allows white space after the value, so the padding changes the length and not the
    // record. A size of 0 leaves the natural length.
    if (size > bytes.size())
        bytes.append(QByteArray(size - bytes.size(), ' '));
    return bytes;
}

// Starts from the default record and alters one number, so that a refusal can be put down to the
// battery limit.
QByteArray awake(int lowBatteryPercentage) {
    KeepAwakePreferences preferences;
    preferences.lowBatteryPercentage = lowBatteryPercentage;
    return QJsonDocument(preferences.toJson()).toJson(QJsonDocument::Compact);
}

// The first `count` arrangements, each on its own key with `modifiers`, in the alternating form.
QByteArray shortcuts(int count, quint32 modifiers) {
    QJsonArray pairs;
    // With three names to draw from, `count` may be at most 3; QStringList::at does not accept an
    // index past the end.
    const QStringList names{QStringLiteral("leftHalf"), QStringLiteral("rightHalf"), QStringLiteral("maximize")};
    // Each round appends two elements, so a count of 3 gives an array of six. The index doubles as
    // the key code, which keeps two arrangements from sharing a key.
    for (int index = 0; index < count; ++index) {
        pairs.append(names.at(index));
        // The cast is needed because QJsonValue has no constructor for quint32 and the call would
        // be ambiguous among its number types.
        pairs.append(QJsonObject{{QStringLiteral("keyCode"), index},
                                 {QStringLiteral("keyLabel"), QStringLiteral("A")},
                                 {QStringLiteral("modifiers"), double(modifiers)}});
    }
    return QJsonDocument(pairs).toJson(QJsonDocument::Compact);
}

TEST(ConfigurationMutationTest, ValidateChangesAcceptsOnlyWritableLists) {
    const QString awakeKey = QStringLiteral("talvorn.keepAwakePreferences");
    const QString shortcutsKey = QStringLiteral("talvorn.windowShortcuts");
    ConfigurationMutation::List everyKey;
    for (const QString& key : transferableKeys())
        everyKey.append(change(key, std::nullopt));
    // One entry more than there are transferable keys, which puts the list past the longest one
    // that can be valid.
    ConfigurationMutation::List sixteen = everyKey;
    sixteen.append(change(QStringLiteral("talvorn.other"), std::nullopt));

    // An empty `refusal` means that the list must pass. Otherwise the error must be of exactly
    // this kind.
    struct Case {
        const char* name;
        ConfigurationMutation::List changes;
        std::optional<Kind> refusal;
    };
    // The rows go from the list as a whole to single keys and then to the records inside the data.
    // Battery data of 4096 bytes passes and the same record padded to 4097 does not, so the limit
    // is inclusive. Bytes that cannot be read as the key's record give a system error, while a
    // record that reads well but breaks a rule of its feature, such as a low percentage of 51, is
    // invalid.
    const QList<Case> cases{
        {"empty list", {}, Kind::invalid},
        {"one change per transferable key", everyKey, std::nullopt},
        {"sixteen changes", sixteen, Kind::invalid},
        {"a key twice", {change(metricKey, std::nullopt), change(metricKey, std::nullopt)}, Kind::invalid},
        {"a key of another feature",
         {change(QStringLiteral("talvorn.enabledModules"), std::nullopt)},
         Kind::invalid},
        {"removing a text key", {change(metricKey, std::nullopt)}, std::nullopt},
        {"a listed text", {change(metricKey, textValue("Allocated Size"))}, std::nullopt},
        {"a text with other letter case", {change(transformKey, textValue("Uppercase"))}, Kind::invalid},
        {"data for a text key", {change(metricKey, dataValue("{}"))}, Kind::invalid},
        {"a Boolean", {change(switcherKey, ConfigurationValue{true})}, Kind::invalid},
        {"text for a data key", {change(switcherKey, textValue("{}"))}, Kind::invalid},
        {"a record at its key's limit", {change(batteryKey, ConfigurationValue{battery(4096)})}, std::nullopt},
        {"a record over its key's limit", {change(batteryKey, ConfigurationValue{battery(4097)})}, Kind::invalid},
        {"a record its feature would correct",
         {change(batteryKey, ConfigurationValue{battery(0, 51)})},
         Kind::invalid},
        {"bytes that are not the key's record", {change(batteryKey, dataValue("[1]"))}, Kind::system},
        {"keep-awake battery limit 5", {change(awakeKey, ConfigurationValue{awake(5)})}, std::nullopt},
        {"keep-awake battery limit 51", {change(awakeKey, ConfigurationValue{awake(51)})}, Kind::invalid},
        {"window shortcuts", {change(shortcutsKey, ConfigurationValue{shortcuts(3, 7)})}, std::nullopt},
        {"window shortcuts with Shift alone",
         {change(shortcutsKey, ConfigurationValue{shortcuts(1, 8)})},
         Kind::invalid},
        {"a window shortcut that is no arrangement",
         {change(shortcutsKey, dataValue(R"(["leftHalfish",{"keyCode":1,"keyLabel":"S","modifiers":7}])"))},
         Kind::system},
    };
    for (const Case& each : cases) {
        const auto result = ConfigurationMutation::validateChanges(each.changes);
        // The test for failure comes first because error() may not be called on a result that
        // succeeded. The row's name is printed and the loop goes on, so one run shows each row
        // that fails.
        if (each.refusal)
            EXPECT_TRUE(!result && result.error().kind == *each.refusal) << each.name;
        else
            EXPECT_OK(result) << each.name;
    }
}

TEST(ConfigurationMutationTest, ARestoreKeepsItsValuesInOrderWithTheRuleSetPaused) {
    const QString rulesKey = QStringLiteral("talvorn.keepAwakeRules");
    // Without a rule set there is nothing to pause, so the list has to come back unchanged,
    // removal included.
    const ConfigurationMutation::List plain{change(metricKey, textValue("Allocated Size")),
                                            change(transformKey, std::nullopt)};
    const auto unchanged = ConfigurationMutation::preparedForRestore(plain);
    ASSERT_OK(unchanged);
    EXPECT_EQ(*unchanged, plain);

    KeepAwakeRuleConfiguration running;
    // Guards the test itself: were the default already paused, the check after the restore would
    // prove nothing.
    ASSERT_FALSE(running.isPaused);
    // The rules come before the metric, which is not key order. Finding both in their places
    // afterwards shows that preparing a restore does not sort.
    const ConfigurationMutation::List withRules{
        change(rulesKey, ConfigurationValue{QJsonDocument(running.toJson()).toJson(QJsonDocument::Compact)}),
        change(metricKey, std::nullopt)};
    const auto restored = ConfigurationMutation::preparedForRestore(withRules);
    ASSERT_OK(restored);
    ASSERT_EQ(restored->size(), 2);
    EXPECT_EQ((*restored)[1], withRules[1]);
    // The bytes go back through the record's own reader, which shows that the rewritten entry is
    // still a readable rule set and not just a patched text.
    const auto rules = KeepAwakeRuleConfiguration::fromJson(
        QJsonDocument::fromJson(std::get<QByteArray>((*restored)[0].value->payload)).object());
    ASSERT_OK(rules);
    EXPECT_TRUE(rules->isPaused);
    EXPECT_EQ(rules->rules, running.rules);

    // An empty list is refused here too, as it is by validateChanges.
    EXPECT_EQ(ConfigurationMutation::preparedForRestore({}).error().kind, Kind::invalid);
}

} // namespace
} // namespace talvorn
