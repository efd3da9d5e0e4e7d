/*
 * Feeds JSON text to the preferences decoder and compares the fields that come back, then encodes
 * a record and reads it again. A field that is absent or unusable takes its own default while its
 * neighbours keep their values; only input that is not a JSON object makes the decode return
 * nothing. The stored trigger depends on a version number beside it, so the two keys are tested
 * together.
 */
#include "TALVORN/windows/extras/WindowExtrasPreferences.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace talvorn;
using Trigger = WindowExtrasPreferences::PaletteTrigger;

TEST(WindowExtrasPreferencesTest, EachKeyIsReadOnItsOwnWithItsFallback) {
    struct Case {
        const char* json;
        bool palette;
        Trigger trigger;
        bool reveal;
        double peek;
    };
    // "rest" counts only with a numeric version 2: without a version, with 1 or with the string
    // "2" it reads as rightClick, whereas "option" is kept even at version 0. Peek is held between
    // 4 and 40, so 2 becomes 4, 100 becomes 40 and 25.5 stays.
    const std::vector<Case> table{
        {R"({})", false, Trigger::rightClick, true, 10},
        {R"({"greenButtonPalette": true})", true, Trigger::rightClick, true, 10},
        {R"({"paletteTrigger": "rest"})", false, Trigger::rightClick, true, 10},
        {R"({"paletteTrigger": "rest", "triggerVersion": 1})", false, Trigger::rightClick, true, 10},
        {R"({"paletteTrigger": "rest", "triggerVersion": "2"})", false, Trigger::rightClick, true, 10},
        {R"({"paletteTrigger": "rest", "triggerVersion": 2})", false, Trigger::rest, true, 10},
        {R"({"paletteTrigger": "option", "triggerVersion": 0})", false, Trigger::option, true, 10},
        {R"({"paletteTrigger": "hover", "revealAtEdge": false})", false, Trigger::rightClick, false, 10},
        {R"({"peek": "wide", "greenButtonPalette": true})", true, Trigger::rightClick, true, 10},
        {R"({"peek": 2})", false, Trigger::rightClick, true, 4},
        {R"({"peek": 100})", false, Trigger::rightClick, true, 40},
        {R"({"peek": 25.5, "revealAtEdge": 1})", false, Trigger::rightClick, true, 25.5},
    };
    for (const Case& c : table) {
        const auto read = WindowExtrasPreferences::decode(QByteArray(c.json));
        ASSERT_TRUE(read.has_value()) << c.json;
        EXPECT_EQ(read->greenButtonPalette, c.palette) << c.json;
        EXPECT_EQ(read->paletteTrigger, c.trigger) << c.json;
        // The result carries version 2 whatever the input said, even where the version was missing
        // or was a string.
        EXPECT_EQ(read->triggerVersion, 2) << c.json;
        EXPECT_EQ(read->revealAtEdge, c.reveal) << c.json;
        EXPECT_EQ(read->peek, c.peek) << c.json;
    }
}

TEST(WindowExtrasPreferencesTest, DataThatIsNotAJsonObjectFailsAsAWhole) {
    EXPECT_FALSE(WindowExtrasPreferences::decode("[true]").has_value());
    EXPECT_FALSE(WindowExtrasPreferences::decode("not json").has_value());
    EXPECT_FALSE(WindowExtrasPreferences::decode("").has_value());
}

TEST(WindowExtrasPreferencesTest, WritingCarriesAllFiveKeysAndVersionTwo) {
    WindowExtrasPreferences preferences;
    preferences.paletteTrigger = Trigger::rest;
    // An old version on the record must not reach the output: written as 1, it would make the
    // "rest" beside it decode as rightClick.
    preferences.triggerVersion = 1;
    preferences.peek = 12.5;
    const QJsonObject written = QJsonDocument::fromJson(preferences.toJsonData()).object();
    // QJsonObject returns its keys sorted, so the expected list is alphabetical.
    EXPECT_EQ(written.keys(), (QStringList{"greenButtonPalette", "paletteTrigger", "peek", "revealAtEdge",
                                           "triggerVersion"}));
    EXPECT_EQ(written.value("triggerVersion").toInt(), 2);
    EXPECT_EQ(written.value("paletteTrigger").toString(), "rest");
    const auto back = WindowExtrasPreferences::decode(preferences.toJsonData());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->paletteTrigger, Trigger::rest);
    EXPECT_EQ(back->peek, 12.5);
}
