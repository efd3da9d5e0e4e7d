#include "TALVORN/launcher/search/LauncherEntry.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

LauncherEntry entry(const QString& title, const QStringList& keywords = {}) {
    LauncherResult result;
    result.id = QStringLiteral("test.") + title;
    result.title = title;
    return LauncherEntry(result, keywords);
}

std::optional<double> score(const LauncherEntry& item, const QString& typed) {
    return matchScore(item, LauncherQuery::fromTyped(typed));
}

TEST(LauncherEntryTest, FoldsCaseAccentsAndWidthButKeepsPunctuation) {
    EXPECT_EQ(foldLauncherText(QStringLiteral("Café Crème")), QStringLiteral("cafe creme"));
    EXPECT_EQ(foldLauncherText(QStringLiteral("ÉCOLE")), QStringLiteral("ecole"));
    // Full-width capital A and a full-width digit fold to their plain forms.
    EXPECT_EQ(foldLauncherText(QStringLiteral("\uFF21\uFF11 Wi-Fi!")), QStringLiteral("a1 wi-fi!"));
    // Half-width katakana take their ordinary width; superscripts and circled letters stay (only case
    // folding splits a ligature, as it does "ß").
    EXPECT_EQ(foldLauncherText(QStringLiteral("\uFF76")), QStringLiteral("\u30AB"));
    EXPECT_EQ(foldLauncherText(QStringLiteral("x\u00B2 \u2460")), QStringLiteral("x\u00B2 \u2460"));
    EXPECT_EQ(foldLauncherText(QStringLiteral("\uFB01le")), QStringLiteral("file"));
    EXPECT_EQ(foldLauncherText(QStringLiteral("Straße")), QStringLiteral("strasse"));
}

TEST(LauncherEntryTest, QueriesLoseOnlySpacesAndTabsAtTheirEnds) {
    EXPECT_EQ(trimSpacesAndTabs(QStringLiteral(" \tcats\n ")), QStringLiteral("cats\n"));
    const LauncherQuery query = LauncherQuery::fromTyped(QStringLiteral("\t Visual  Code "));
    EXPECT_EQ(query.folded, QStringLiteral("visual  code"));
    EXPECT_EQ(query.words, (QStringList{QStringLiteral("visual"), QStringLiteral("code")}));
}

TEST(LauncherEntryTest, BuildsWordsInitialsAndKeywords) {
    const LauncherEntry cafe = entry(QStringLiteral("Café Crème"));
    EXPECT_EQ(cafe.folded, QStringLiteral("cafe creme"));
    EXPECT_EQ(cafe.words, (QStringList{QStringLiteral("cafe"), QStringLiteral("creme")}));
    EXPECT_EQ(cafe.initials, QStringLiteral("cc"));

    EXPECT_EQ(entry(QStringLiteral("Wi-Fi")).words, (QStringList{QStringLiteral("wi"), QStringLiteral("fi")}));
    EXPECT_EQ(entry(QStringLiteral("Editor 2024")).words,
              (QStringList{QStringLiteral("editor"), QStringLiteral("2024")}));

    const LauncherEntry punctuation = entry(QStringLiteral("--!?"));
    EXPECT_EQ(punctuation.folded, QStringLiteral("--!?"));
    EXPECT_TRUE(punctuation.words.isEmpty());
    EXPECT_TRUE(punctuation.initials.isEmpty());

    // Folding keeps spaces, so only the empty keyword is dropped.
    const LauncherEntry mail = entry(QStringLiteral("Mail"), {QString(), QStringLiteral("  "), QStringLiteral("Mail")});
    EXPECT_EQ(mail.keywords, (QStringList{QStringLiteral("  "), QStringLiteral("mail")}));
    EXPECT_EQ(mail.result.title, QStringLiteral("Mail"));
}

TEST(LauncherEntryTest, ScoresByTheLadder) {
    struct Case {
        const char* title;
        QStringList keywords;
        const char* typed;
        std::optional<double> expected;
    };
    const QStringList browser{QStringLiteral("browser")};
    const Case cases[] = {
        {"Safari", {}, "safari", 100.0},
        {"Safari", {}, "SAF", 92.0 - 0.2 * 3},
        {"System Monitor", {}, "sys", 92.0 - 0.2 * 11},
        {"Visual Studio Code", {}, "vis cod", 80.0},
        {"Visual Studio Code", {}, "studio", 78.0},
        {"Visual Studio Code", {}, "code", 78.0},
        {"Visual Studio Code", {}, "vsc", 74.0},
        {"Visual Studio Code", {}, "vs", 74.0},
        {"Visual Studio Code", {}, "v", 92.0 - 0.2 * 17},
        {"Activity Monitor", {}, "ivity", 60.0 - 0.05 * 16},
        {"Activity Monitor", {}, "tmon", 34.0},
        {"Activity Monitor", {}, "acmo", 34.0},
        {"Activity Monitor", {}, "atmo", std::nullopt},
        {"Activity Monitor", {}, "actvty", std::nullopt},
        {"Firefox", browser, "bro", 70.0},
        {"Firefox", browser, "owser", std::nullopt},
        // One word of two starts no entry word: the whole query, space included, goes on down.
        {"Visual Studio Code", {}, "visual xyz", std::nullopt},
        {"Visual Studio Code", {}, "l studio", 60.0 - 0.05 * 18},
        // A loose match of letters in order, contiguous.
        {"Terminal", {}, "ermnal", 34.0},
        {"Xterm", {}, "xtm", 34.0},
        {"Xterm", {}, "   ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.typed);
        const std::optional<double> got = score(entry(QString::fromUtf8(c.title), c.keywords), QString::fromUtf8(c.typed));
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected);
        }
    }
}

TEST(LauncherEntryTest, LengthLimitsOfTheLadder) {
    // A one-character query never matches loosely.
    EXPECT_DOUBLE_EQ(*score(entry(QStringLiteral("ab")), QStringLiteral("b")), 60.0 - 0.05 * 2);
    EXPECT_FALSE(score(entry(QStringLiteral("axc")), QStringLiteral("z")).has_value());
    // "ac" would match "axc" loosely with one break; "c" alone is a substring, never a loose match.
    EXPECT_DOUBLE_EQ(*score(entry(QStringLiteral("axc")), QStringLiteral("ac")), 34.0);

    // 32 characters still match loosely; 33 never do.
    const QString thirtyTwo = QStringLiteral("a") + QString(30, QLatin1Char('x')) + QStringLiteral("b");
    EXPECT_DOUBLE_EQ(*score(entry(thirtyTwo), QStringLiteral("ab")), 34.0);
    EXPECT_FALSE(score(entry(thirtyTwo + QStringLiteral("x")), QStringLiteral("ab")).has_value());

    // A prefix that leaves 50 or more characters unmatched scores 82; a long title's substring 52.
    EXPECT_DOUBLE_EQ(*score(entry(QStringLiteral("ab") + QString(60, QLatin1Char('x'))), QStringLiteral("ab")), 82.0);
    EXPECT_DOUBLE_EQ(*score(entry(QString(200, QLatin1Char('x')) + QStringLiteral("qq")), QStringLiteral("xqq")), 52.0);

    // Lengths count characters, not UTF-16 units: an accented title folds to the same length.
    EXPECT_DOUBLE_EQ(*score(entry(QStringLiteral("Émoji Picker")), QStringLiteral("emo")), 92.0 - 0.2 * 9);
    // Astral characters count once.
    EXPECT_DOUBLE_EQ(*score(entry(QStringLiteral("ab\U0001F600\U0001F600")), QStringLiteral("ab")), 92.0 - 0.2 * 2);
}

} // namespace
} // namespace talvorn
