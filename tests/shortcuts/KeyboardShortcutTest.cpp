/*
 * Pins down what a recorded key combination accepts, shows, compares and stores. Small
 * helper-built values are checked for validity, display text, equality against trigger, and the
 * trip through JSON. Validity and decoding are separate gates: a stored value can decode without
 * an error and still be invalid, so a caller that needs a usable shortcut has to ask isValid() as
 * well.
 */
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include "tests/support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace talvorn {
namespace {

// 1 + 2 + 4: the three modifiers that can each carry a shortcut, without shift (8).
constexpr quint64 commandOptionControl = 7;

// Takes raw bits so that cases can also pass values outside the four modifiers, such as 16.
KeyboardShortcut shortcut(quint32 keyCode, const QString& label, quint64 modifiers) {
    return {keyCode, label, ShortcutModifiers(modifiers)};
}

struct ValidityCase {
    const char* name;
    KeyboardShortcut shortcut;
    bool valid;
};

// The limits are tested on both sides: key codes end at 127, labels run from 1 to 32 visible
// characters, and one of bits 1, 2 or 4 must be set. Shift does not count towards that. An unknown
// bit spoils an otherwise good set: 17 is 16 + 1, so command is there and the value is still
// refused.
TEST(KeyboardShortcutTest, ValidityFollowsKeyLabelAndModifierRules) {
    const ValidityCase cases[] = {
        {"highest key code", shortcut(127, "A", 1), true},
        {"key code past the table", shortcut(128, "A", 1), false},
        {"label of 32 characters", shortcut(0, QString(32, u'x'), 1), true},
        {"label of 33 characters", shortcut(0, QString(33, u'x'), 1), false},
        {"empty label", shortcut(0, "", 1), false},
        // A flag is one character to the user although it is four UTF-16 units.
        {"32 flags", shortcut(0, QString("🇩🇪").repeated(32), 1), true},
        {"33 flags", shortcut(0, QString("🇩🇪").repeated(33), 1), false},
        {"shift alone", shortcut(8, "C", 8), false},
        {"no modifier", shortcut(8, "C", 0), false},
        {"command", shortcut(8, "C", 1), true},
        {"option", shortcut(8, "C", 2), true},
        {"control", shortcut(8, "C", 4), true},
        {"all four", shortcut(8, "C", 15), true},
        {"command with an unknown bit", shortcut(8, "C", 17), false},
    };
    for (const ValidityCase& c : cases)
        EXPECT_EQ(c.shortcut.isValid(), c.valid) << c.name;
}

// The order shown is fixed and does not follow the bit values: 9 is 8 + 1, and bit 1 (Super) still
// comes after bit 8 (Shift).
TEST(KeyboardShortcutTest, IsShownAsLinuxDesktopsShowItCtrlAltShiftSuperJoinedByPlus) {
    const struct {
        quint64 modifiers;
        const char* label;
        const char* shown;
    } cases[] = {
        {commandOptionControl, "←", "Ctrl+Alt+Super+←"},
        {15, "1", "Ctrl+Alt+Shift+Super+1"},
        {9, "C", "Shift+Super+C"},
        {2, "Space", "Alt+Space"},
        // Bits beyond the four members show nothing.
        {16 | 4, "Z", "Ctrl+Z"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shortcut(8, c.label, c.modifiers).displayText(), QString::fromUtf8(c.shown)) << c.shown;
    EXPECT_EQ(ShortcutModifiers(15).names(), QStringList({"Ctrl", "Alt", "Shift", "Super"}));
}

TEST(KeyboardShortcutTest, LabelTakesPartInEqualityButNotInTheTrigger) {
    const KeyboardShortcut upper = shortcut(8, "C", commandOptionControl);
    const KeyboardShortcut lower = shortcut(8, "c", commandOptionControl);
    EXPECT_NE(upper, lower);
    // Unequal values may share a hash in general; for this pair the difference proves that the
    // label feeds the hash.
    EXPECT_NE(qHash(upper), qHash(lower));
    EXPECT_EQ(upper.trigger(), lower.trigger());
    // The trigger drops the label but keeps the modifiers: 15 adds shift to 7 and makes another
    // trigger.
    EXPECT_NE(upper.trigger(), shortcut(8, "C", 15).trigger());
}

TEST(KeyboardShortcutTest, StoresTheThreeKeysInOrder) {
    const QByteArray json =
        QJsonDocument(shortcut(123, "←", commandOptionControl).toJson()).toJson(QJsonDocument::Compact);
    // QJsonObject keeps its keys sorted, so this text is stable whatever order toJson() inserts
    // them in.
    EXPECT_EQ(QString::fromUtf8(json), QStringLiteral(R"({"keyCode":123,"keyLabel":"←","modifiers":7})"));

    const KeyboardShortcut original = shortcut(49, "Space", 10);
    const auto decoded = KeyboardShortcut::fromJson(original.toJson());
    ASSERT_OK(decoded);
    EXPECT_EQ(*decoded, original);
}

TEST(KeyboardShortcutTest, DecodingChecksTypesButNoRanges) {
    // Each of the three fields breaks a validity rule (200 is past 127, the label is empty, 64 is
    // an unknown bit), yet decoding keeps them as they are.
    const auto outOfRange = KeyboardShortcut::fromJson(
        QJsonDocument::fromJson(R"({"keyCode":200,"keyLabel":"","modifiers":64})").object());
    ASSERT_OK(outOfRange);
    EXPECT_EQ(outOfRange->keyCode, 200u);
    EXPECT_EQ(outOfRange->modifiers.rawValue, 64u);
    EXPECT_FALSE(outOfRange->isValid());

    // Missing fields, wrong types, negative numbers and fractions are errors. 4294967296 is one
    // more than quint32 holds, so it is refused although 200 is not.
    const char* refused[] = {
        R"({"keyCode":8,"modifiers":7})",
        R"({"keyCode":"8","keyLabel":"C","modifiers":7})",
        R"({"keyCode":8,"keyLabel":3,"modifiers":7})",
        R"({"keyCode":8,"keyLabel":"C"})",
        R"({"keyCode":-1,"keyLabel":"C","modifiers":7})",
        R"({"keyCode":8.5,"keyLabel":"C","modifiers":7})",
        R"({"keyCode":4294967296,"keyLabel":"C","modifiers":7})",
        R"({"keyCode":8,"keyLabel":"C","modifiers":-7})",
        R"([8,"C",7])",
    };
    for (const char* text : refused) {
        const QJsonDocument document = QJsonDocument::fromJson(text);
        // object() on an array document gives an empty object, which would test missing keys
        // instead of a wrong root type.
        const QJsonValue value =
            document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        const auto result = KeyboardShortcut::fromJson(value);
        ASSERT_FALSE(result.has_value()) << text;
        EXPECT_TRUE(result.error().message.endsWith(u'.')) << text;
    }
}

} // namespace
} // namespace talvorn
