/*
 * Checks how a raw speech transcript becomes typed text: spoken commands cut or break it, fillers
 * go, vocabulary entries are substituted, and spacing and the first capital are tidied. A table
 * runs the default preferences; the single tests then change a preference or pass an application's
 * rule as the third argument, where std::nullopt stands for no rule. The functions are called
 * directly on strings, so the tests share no state and can run in whatever order.
 */
#include "TALVORN/capture/dictation/DictatedTextShaping.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

struct ShapingCase {
    const char* raw;
    const char* shaped;
};

class DictatedTextShapingTest : public ::testing::TestWithParam<ShapingCase> {};

TEST_P(DictatedTextShapingTest, TheDefaultPreferencesShapeTheTranscriptAsTyped) {
    const ShapingCase c = GetParam();
    EXPECT_EQ(shapeDictatedText(QString::fromUtf8(c.raw), DictationPreferences{}, std::nullopt), QString::fromUtf8(c.shaped))
        << c.raw;
}

// A deleting command reaches back to the last sentence end: in "one. two delete that three. four
// scratch that" it takes out "two" and then "four", which leaves "One. three.". Said right after a
// finished sentence, it takes that sentence instead. Only the first letter of the whole text is
// raised, so "three" and the line after a break keep their case. Fillers match as whole words,
// which spares "umbrella" and "hummus".
INSTANTIATE_TEST_SUITE_P(
    Cases, DictatedTextShapingTest,
    ::testing::Values(ShapingCase{"I like cats. They are great scratch that They are fine", "I like cats. They are fine"},
                      ShapingCase{"hello world scratch that", ""}, ShapingCase{"Scratch that. Hello", "Hello"},
                      ShapingCase{"I like cats. They are great. Scratch that.", "I like cats."},
                      ShapingCase{"Hello. Scratch that.", ""},
                      ShapingCase{"one. two delete that three. four scratch that", "One. three."},
                      ShapingCase{"Dear Anna, new paragraph thanks for the note", "Dear Anna\n\nthanks for the note"},
                      ShapingCase{"first point. New line second point", "First point\nsecond point"},
                      ShapingCase{"new line", ""}, ShapingCase{"so um I think, uh, we should", "So I think, we should"},
                      ShapingCase{"Um, hello", "Hello"}, ShapingCase{"umbrella her hummus", "Umbrella her hummus"},
                      ShapingCase{" , hello   world .", "Hello world."}, ShapingCase{"", ""},
                      ShapingCase{"go forward ten meters", "Go forward ten meters"}));

TEST(DictatedTextShaping, ATrailingNewLineStaysAtTheEnd) {
    EXPECT_EQ(shapeDictatedText(QStringLiteral("hello new line"), {}, std::nullopt), QStringLiteral("Hello\n"));
}

TEST(DictatedTextShaping, VocabularyTakesLongerHeardTextsFirstIgnoringCaseAndTypesDollarsLiterally) {
    DictationPreferences preferences;
    preferences.words = {{QUuid::createUuid(), QStringLiteral("sequel"), QStringLiteral("SQL")},
                         {QUuid::createUuid(), QStringLiteral("post gres"), QStringLiteral("Postgres")},
                         {QUuid::createUuid(), QStringLiteral("five bucks"), QStringLiteral("$5")}};
    EXPECT_EQ(shapeDictatedText(QStringLiteral("my Post Gres sequel query"), preferences, std::nullopt),
              QStringLiteral("My Postgres SQL query"));
    // The "$5" must come out as entered; a replacement that read it as a capture group would lose
    // it.
    EXPECT_EQ(shapeDictatedText(QStringLiteral("it costs five bucks"), preferences, std::nullopt), QStringLiteral("It costs $5"));
}

TEST(DictatedTextShaping, AnApplicationsStyleDropsTheFinalPeriodAndLowersTheFirstWord) {
    const DictationAppRule rule{QStringLiteral("org.gnome.Chat"), QStringLiteral("Chat"), false, true, true};
    // The cases mark the limits of the style: "I" and "NASA" keep their capitals while "A" loses
    // its own, an ellipsis stays whole, and of the two periods in "Done.." one goes.
    const struct {
        const char* raw;
        const char* shaped;
    } cases[] = {{"Hello there.", "hello there"}, {"I think so.", "I think so"}, {"NASA launched.", "NASA launched"},
                 {"A cat.", "a cat"},           {"Wait...", "wait..."},         {"Done..", "done."}};
    for (const auto& c : cases)
        EXPECT_EQ(shapeDictatedText(QString::fromUtf8(c.raw), {}, rule), QString::fromUtf8(c.shaped)) << c.raw;
}

TEST(DictatedTextShaping, CommandsAndFillersStayAsWordsWhenSwitchedOff) {
    DictationPreferences preferences;
    preferences.spokenCommands = false;
    preferences.removesFillers = false;
    EXPECT_EQ(shapeDictatedText(QStringLiteral("um new line"), preferences, std::nullopt), QStringLiteral("Um new line"));
    // A file transcript keeps a spoken "scratch that" and never gets an application's style.
    EXPECT_EQ(shapeTranscribedText(QStringLiteral("um keep this scratch that."), DictationPreferences{}),
              QStringLiteral("Keep this scratch that."));
}

TEST(DictatedTextShaping, WordsAreCountedAcrossLineBreaks) {
    EXPECT_EQ(dictatedWordCount(QStringLiteral("one")), 1);
    // A run of separators counts once: the comma, two spaces and line break here part three words,
    // with no empty ones between.
    EXPECT_EQ(dictatedWordCount(QStringLiteral("one,  two\nthree")), 3);
    EXPECT_EQ(dictatedWordCount(QString()), 0);
}

} // namespace
} // namespace talvorn
