/*
 * Checks the teleprompter's plain data: the JSON records for settings and scripts, the titles made
 * from script text, and the word matching that finds a speaker's place. Decoding is lenient for
 * single settings but strict for the stored record as a whole. For matching, index and lastHeard
 * fold script and speech to the same plain form, and matchHeardWords compares such lists near the
 * word expected next.
 */
#include "TALVORN/launcher/teleprompter/TeleprompterScript.h"
#include "TALVORN/launcher/teleprompter/TeleprompterWords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// A failed decode is reported with its JSON and then replaced by defaults, so the caller can go on
// comparing fields without touching an empty optional.
TeleprompterPreferences decoded(const char* json) {
    auto p = TeleprompterPreferences::fromJson(QJsonDocument::fromJson(json).object());
    EXPECT_TRUE(p.has_value()) << json;
    return p.value_or(TeleprompterPreferences{});
}

// Numbers out of range are pulled to the nearest bound, 60 to 260 for the speed and 16 to 56 for
// the font size. A value of the wrong type, or null, falls back to the default for that key alone:
// the font size is 28 again while the 200 beside it is kept. Something other than an object gives
// no settings at all.
TEST(TeleprompterRecordsTest, SettingsDecodeKeyByKeyWithDefaultsAndBounds) {
    EXPECT_EQ(decoded("{}"), TeleprompterPreferences{});
    EXPECT_EQ(decoded(R"({"wordsPerMinute":500})").wordsPerMinute, 260);
    EXPECT_EQ(decoded(R"({"wordsPerMinute":10})").wordsPerMinute, 60);
    EXPECT_EQ(decoded(R"({"fontSize":2})").fontSize, 16);
    EXPECT_EQ(decoded(R"({"fontSize":90})").fontSize, 56);
    const TeleprompterPreferences mixed =
        decoded(R"({"fontSize":"big","countsDown":null,"wordsPerMinute":200,"mirrored":true})");
    EXPECT_EQ(mixed.fontSize, 28);
    EXPECT_TRUE(mixed.countsDown);
    EXPECT_EQ(mixed.wordsPerMinute, 200);
    EXPECT_TRUE(mixed.mirrored);
    EXPECT_FALSE(TeleprompterPreferences::fromJson(QJsonValue(QJsonArray{})).has_value());
}

TEST(TeleprompterRecordsTest, TheStoredRecordRoundTripsAndOneBadScriptFailsItWhole) {
    TeleprompterStored stored;
    stored.preferences.wordsPerMinute = 180;
    stored.preferences.visibleWhenSharing = true;
    // The time ends in 123 milliseconds, so a record that stored whole seconds would fail the
    // comparison.
    stored.scripts = {TeleprompterScript{QUuid::createUuid(), QStringLiteral("Hello there"),
                                         QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC)}};
    auto back = TeleprompterStored::fromJson(stored.toJson());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->preferences, stored.preferences);
    EXPECT_EQ(back->scripts, stored.scripts);

    // Both keys must be present and of the right type. A script with a malformed id or without its
    // modified time fails the whole record rather than being left out.
    const char* failing[] = {
        R"({"preferences":[],"scripts":[]})",
        R"({"scripts":[]})",
        R"({"preferences":{}})",
        R"({"preferences":{},"scripts":[{"id":"not-a-uuid","text":"a","modified":1}]})",
        R"({"preferences":{},"scripts":[{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF","text":"a"}]})",
        "not json",
    };
    for (const char* json : failing)
        EXPECT_FALSE(TeleprompterStored::fromJson(json).has_value()) << json;
}

// Empty lines are skipped, but a line of spaces is not: it counts as the first line, trims to
// nothing and gives "New Script". "#" marks and spaces are stripped from both ends, and a title is
// cut at 80 characters.
TEST(TeleprompterRecordsTest, TitlesFollowTheFirstNonEmptyLine) {
    const std::pair<QString, QString> cases[] = {
        {QString(), QStringLiteral("New Script")},
        {QStringLiteral("\n\r\n\u2028"), QStringLiteral("New Script")},
        {QStringLiteral("\n\n  ## Welcome back  \nmore"), QStringLiteral("Welcome back")},
        {QStringLiteral("   \nWords later"), QStringLiteral("New Script")},
        {QString(120, QLatin1Char('a')), QString(80, QLatin1Char('a'))},
        {QStringLiteral("#Intro#"), QStringLiteral("Intro")},
    };
    for (const auto& [text, title] : cases)
        EXPECT_EQ((TeleprompterScript{QUuid(), text, {}}.title()), title) << text.toStdString();
}

// The answer is the index after the last matched word: "quick brown fox" ends at index 3 and gives
// 4. One misheard word in three is forgiven, while a single word is too little. Where "a b" occurs
// twice, the expected place decides: 3 leads to the second and gives 4, 2 leads to the first and
// gives 2.
TEST(TeleprompterWordsTest, TheMatcherAnswersAsItsTableSays) {
    const QStringList fox = QStringLiteral("the quick brown fox jumps over the lazy dog").split(QLatin1Char(' '));
    const auto words = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
    struct Case {
        QStringList heard;
        QStringList script;
        int expected;
        std::optional<int> answer;
    };
    const Case cases[] = {
        {words("quick brown fox"), fox, 0, 4},
        {words("over the"), fox, 0, 7},
        {words("the"), fox, 0, std::nullopt},
        {words("quick brawn fox"), fox, 0, 4},
        {words("quick fox"), fox, 0, std::nullopt},
        {words("a b"), words("a b a b"), 3, 4},
        {words("a b"), words("a b a b"), 2, 2},
        {QStringList{QStringLiteral("q"), QStringLiteral("x"), QString(), QString(), QStringLiteral("y")},
         words("x y"), 0, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TeleprompterWords::matchHeardWords(c.heard, c.script, c.expected, 8, 60), c.answer)
            << c.heard.join(QLatin1Char(' ')).toStdString() << " @" << c.expected;

    // Around word 70 of 100, only candidates 62 to 99 are tried: a stretch ending at word 40 is never found.
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred.append(QStringLiteral("w%1").arg(i));
    EXPECT_EQ(TeleprompterWords::matchHeardWords({QStringLiteral("w39"), QStringLiteral("w40")}, hundred, 70, 8, 60),
              std::nullopt);
    // The window starts at 70 - 8 = 62 and applies to the last word of the stretch, so w62 is just
    // inside it even though w61 lies before it.
    EXPECT_EQ(TeleprompterWords::matchHeardWords({QStringLiteral("w61"), QStringLiteral("w62")}, hundred, 70, 8, 60), 63);
}

// The dash becomes an empty entry and still takes one of the six slots, which is why "World!" is
// no longer among them.
TEST(TeleprompterWordsTest, HeardWordsAreTheLastSixFoldedWithPunctuationKeptEmpty) {
    EXPECT_EQ(TeleprompterWords::lastHeard(QStringLiteral("Hello, World! It's 5 o'clock — déjà vu")),
              (QStringList{QStringLiteral("its"), QStringLiteral("5"), QStringLiteral("oclock"), QString(),
                           QStringLiteral("deja"), QStringLiteral("vu")}));
    const TeleprompterWords::Index index = TeleprompterWords::index(QStringLiteral("One  two\nthree"));
    EXPECT_EQ(index.words, (QStringList{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}));
    ASSERT_EQ(index.places.size(), 3);
    EXPECT_DOUBLE_EQ(index.places.at(0), 0);
    // A place is the word's character offset divided by the text length: "two" starts at 5 of 14
    // characters, the double space included, and "three" at 9.
    EXPECT_DOUBLE_EQ(index.places.at(1), 5.0 / 14.0);
    EXPECT_DOUBLE_EQ(index.places.at(2), 9.0 / 14.0);
}

} // namespace
} // namespace talvorn
