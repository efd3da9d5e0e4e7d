/*
 * Tests the stored window settings in two stages. Reading from JSON checks that the keys are
 * present and the values have the right form, while isValid() judges their meaning, such as the
 * version, the arrangement names and the modifiers. A configuration can therefore be read
 * successfully and still be invalid, so callers need both checks.
 */
#include "TALVORN/windows/core/WindowConfiguration.h"

#include "TALVORN/vocabulary/WindowArrangement.h"
#include "tests/support/TestSupport.h"

namespace talvorn {
namespace {

KeyboardShortcut controlOptionCommand(quint32 keyCode, const QString& label) {
    // The three modifier bits add up to 7, the number the JSON tests expect under "modifiers".
    return KeyboardShortcut{keyCode, label, ShortcutModifiers(1 | 2 | 4)};
}

TEST(WindowConfigurationTest, Validity) {
    WindowConfiguration configuration;
    EXPECT_TRUE(configuration.isValid()) << "no shortcuts and default behaviour";

    configuration.shortcuts.insert(QStringLiteral("leftHalf"),
                                   controlOptionCommand(123, QStringLiteral("←")));
    configuration.shortcuts.insert(QStringLiteral("rightHalf"),
                                   controlOptionCommand(123, QStringLiteral("←")));
    EXPECT_TRUE(configuration.isValid()) << "two arrangements may share keys";

    // Each bad variant starts as a copy of the valid configuration and changes one thing, so a
    // refusal can be traced to that change.
    WindowConfiguration version2 = configuration;
    version2.version = 2;
    EXPECT_FALSE(version2.isValid());

    WindowConfiguration wrongCase = configuration;
    wrongCase.shortcuts.insert(QStringLiteral("LeftHalf"), controlOptionCommand(1, QStringLiteral("S")));
    EXPECT_FALSE(wrongCase.isValid());

    WindowConfiguration badBehavior = configuration;
    badBehavior.behavior.snapThreshold = 2;
    EXPECT_FALSE(badBehavior.isValid());

    // A shortcut whose modifier bits are just 8 is refused, although its key code and label are in
    // order.
    WindowConfiguration shiftOnly = configuration;
    shiftOnly.shortcuts.insert(QStringLiteral("center"),
                               KeyboardShortcut{8, QStringLiteral("C"), ShortcutModifiers(8)});
    EXPECT_FALSE(shiftOnly.isValid());

    // Raw values are unique, so no insert replaces another and all 80 entries remain. They use up
    // the known names, which means an 81st entry can only have an unknown one.
    WindowConfiguration every;
    for (const WindowArrangement arrangement : allWindowArrangements())
        every.shortcuts.insert(rawValue(arrangement), controlOptionCommand(1, QStringLiteral("S")));
    EXPECT_TRUE(every.isValid()) << "80 shortcuts";
    every.shortcuts.insert(QStringLiteral("notAnArrangement"), controlOptionCommand(1, QStringLiteral("S")));
    EXPECT_FALSE(every.isValid()) << "81 shortcuts";
}

TEST(WindowConfigurationTest, JsonRoundTripsAndNeedsAllThreeKeys) {
    WindowConfiguration configuration;
    configuration.behavior.gap = 6;
    configuration.shortcuts.insert(QStringLiteral("maximize"), controlOptionCommand(36, QStringLiteral("↩")));

    const QJsonObject json = configuration.toJson();
    // Spells out the stored key names and number forms. A round trip alone would still pass if
    // writer and reader changed a key together.
    EXPECT_EQ(json.value("shortcuts").toObject().value("maximize").toObject(),
              (QJsonObject{{"keyCode", 36}, {"keyLabel", "↩"}, {"modifiers", 7}}));
    const auto back = WindowConfiguration::fromJsonData(configuration.toJsonData());
    ASSERT_OK(back);
    EXPECT_EQ(*back, configuration);

    for (const char* key : {"version", "behavior", "shortcuts"}) {
        QJsonObject missing = json;
        missing.remove(QString::fromLatin1(key));
        EXPECT_FALSE(WindowConfiguration::fromJson(missing)) << key;
    }

    QJsonObject fractionalVersion = json;
    // The version must be a whole number; cutting 1.5 down to 1 would let it pass as the current
    // one.
    fractionalVersion.insert("version", 1.5);
    EXPECT_FALSE(WindowConfiguration::fromJson(fractionalVersion));

    // One incomplete shortcut makes the whole configuration unreadable; it is not dropped
    // silently.
    QJsonObject shortcutWithoutLabel = json;
    shortcutWithoutLabel.insert("shortcuts",
                                QJsonObject{{"center", QJsonObject{{"keyCode", 8}, {"modifiers", 7}}}});
    EXPECT_FALSE(WindowConfiguration::fromJson(shortcutWithoutLabel));

    // Key codes are handled as quint32, where -1 would wrap round to 4294967295, so the sign has
    // to be checked before conversion.
    QJsonObject negativeKeyCode = json;
    negativeKeyCode.insert(
        "shortcuts",
        QJsonObject{{"center", QJsonObject{{"keyCode", -1}, {"keyLabel", "C"}, {"modifiers", 7}}}});
    EXPECT_FALSE(WindowConfiguration::fromJson(negativeKeyCode));
}

TEST(WindowConfigurationTest, UnknownArrangementKeysReadButAreInvalid) {
    const QJsonObject json{
        {"version", 1},
        {"behavior", WindowManagementPreferences{}.toJson()},
        {"shortcuts",
         QJsonObject{{"LEFTHALF", QJsonObject{{"keyCode", 123}, {"keyLabel", "←"}, {"modifiers", 7}}}}},
    };
    const auto configuration = WindowConfiguration::fromJson(json);
    ASSERT_OK(configuration);
    // The name differs from leftHalf by case alone, and that is enough to make the configuration
    // invalid.
    EXPECT_FALSE(configuration->isValid());
}

} // namespace
} // namespace talvorn
