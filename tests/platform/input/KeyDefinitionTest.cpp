/*
 * Checks that a key definition survives being written to JSON and read back, and that malformed
 * data is refused on reading. A sample key with two groups is the base: most of the bad inputs are
 * its own JSON with one field replaced. Reading has to check fields against one another too, such
 * as the number of groups against the types and the symbols.
 */
#include "platform/input/KeyDefinition.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn::platform {
namespace {

// A key of two groups and two levels, with actions, as a layout with a second group has it.
KeyDefinition twoGroups() {
    // The parts have to agree: two types for two groups, four symbols for two groups of two
    // levels, and one action of eight numbers for each symbol.
    KeyDefinition key;
    key.keyName = QStringLiteral("CAPS");
    key.groupInfo = 0x42;
    key.types = {QStringLiteral("TWO_LEVEL"), QStringLiteral("ALPHABETIC")};
    key.symbols = {0xffe5, 0xffe5, 0x61, 0x41};
    key.actions = {KeyDefinition::Action{3, 0, 2, 2, 0, 0, 0, 0}, KeyDefinition::Action{},
                   KeyDefinition::Action{}, KeyDefinition::Action{}};
    key.modifiers = 0x02;
    key.virtualModifiers = 0x0100;
    key.explicitComponents = 0x01;
    return key;
}

// Inserting under an existing name overwrites it, so the other fields keep the values the key
// wrote itself.
QByteArray edited(const KeyDefinition& key, const char* field, const QJsonValue& value) {
    QJsonObject object = QJsonDocument::fromJson(key.toJson()).object();
    object.insert(QString::fromLatin1(field), value);
    return QJsonDocument(object).toJson();
}

TEST(KeyDefinitionTest, AKeyRoundTripsAndAnythingItWouldNotHaveWrittenIsRefused) {
    // Data that was refused would not compare equal to the key, so this covers both acceptance and
    // content.
    for (const KeyDefinition& key : {KeyDefinition::standardCapsLock(), twoGroups()})
        EXPECT_EQ(KeyDefinition::fromJson(key.toJson()), key) << key.toJson().constData();

    const KeyDefinition key = twoGroups();
    // Several rows sit just past a limit: a name of five letters where CAPS has four, 256 where a
    // byte ends at 255, three symbols that two groups cannot share evenly. The row with the action
    // byte past 255 keeps four actions of eight numbers, so the counts are right and the value
    // alone is wrong.
    const struct {
        const char* name;
        QByteArray data;
    } refused[] = {
        {"not JSON", "{\"key\":"},
        {"an array", "[1,2]"},
        {"no key name", edited(key, "key", QString())},
        {"a key name of five letters", edited(key, "key", QStringLiteral("CAPSL"))},
        {"groups disagreeing with the types", edited(key, "groupInfo", 0x41)},
        {"five groups", edited(key, "types", QJsonArray{"A", "B", "C", "D", "E"})},
        {"an empty type name", edited(key, "types", QJsonArray{"", "ALPHABETIC"})},
        {"symbols not a whole number per group", edited(key, "symbols", QJsonArray{1, 2, 3})},
        {"no symbols", edited(key, "symbols", QJsonArray{})},
        {"a negative symbol", edited(key, "symbols", QJsonArray{1, -2, 3, 4})},
        {"a fractional symbol", edited(key, "symbols", QJsonArray{1, 2.5, 3, 4})},
        {"actions not one per symbol", edited(key, "actions", QJsonArray{QJsonArray{3, 0, 2, 2, 0, 0, 0, 0}})},
        {"an action of seven bytes", edited(key, "actions", QJsonArray{QJsonArray{3, 0, 2, 2, 0, 0, 0}})},
        {"an action byte past 255", edited(key, "actions", QJsonArray{QJsonArray{256, 0, 0, 0, 0, 0, 0, 0}, QJsonArray{0, 0, 0, 0, 0, 0, 0, 0}, QJsonArray{0, 0, 0, 0, 0, 0, 0, 0}, QJsonArray{0, 0, 0, 0, 0, 0, 0, 0}})},
        {"modifiers past a byte", edited(key, "modifiers", 256)},
        {"virtual modifiers as text", edited(key, "virtualModifiers", QStringLiteral("1"))},
        {"explicit missing", [&] {
             // The helper above can only set a field, so leaving one out takes its own function,
             // called on the spot.
             QJsonObject object = QJsonDocument::fromJson(key.toJson()).object();
             object.remove(QStringLiteral("explicit"));
             return QJsonDocument(object).toJson();
         }()},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(KeyDefinition::fromJson(c.data)) << c.name;
}

} // namespace
} // namespace talvorn::platform
