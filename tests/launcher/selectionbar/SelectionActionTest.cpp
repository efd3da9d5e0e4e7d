/*
 * Covers the rules that decide which buttons the selection bar offers for a text, and the record
 * that stores the user's choices for it. selection::actions() combines the text's kind, the length
 * limits, the hidden set and a probe for existing paths; the helpers for links, paths,
 * calculations, words and snippet titles are also tested alone. The second half decodes and
 * encodes SelectionPreferences, where a missing or unreadable field falls back without spoiling
 * the others, but data that is no JSON object is refused as a whole.
 */
#include "TALVORN/launcher/selectionbar/SelectionAction.h"

#include <QDir>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

using A = SelectionAction;

// The probe gives the same answer for whatever path it is asked about, so the results do not
// depend on the machine's files.
QList<A> offered(const QString& text, const QSet<A>& hidden = {}, bool exists = false) {
    return selection::actions(text, hidden, [exists](const QString&) { return exists; });
}

TEST(SelectionActionTest, TheBarOffersItsButtonsInBarOrderForEachKindOfText) {
    struct Case {
        QString text;
        bool exists;
        QList<A> expected;
    };
    // A path needs both a rooted form and an existing file: "Documents/x" gets no reveal although
    // the probe says yes. Text of two lines loses the to-do button, and a bare number such as 2024
    // is nothing to calculate. The last text has 502 characters, past the limits of both search
    // (300) and to-do (500), so copy and snippet remain.
    const QList<Case> cases{
        {QStringLiteral("  \n\t "), false, {}},
        {QStringLiteral("hello"), false, {A::copy, A::define, A::search, A::todo, A::snippet}},
        {QStringLiteral("example.com"), false, {A::copy, A::openLink, A::search, A::todo, A::snippet}},
        {QStringLiteral("~/Documents"), true, {A::copy, A::reveal, A::search, A::todo, A::snippet}},
        {QStringLiteral("~/Documents"), false, {A::copy, A::search, A::todo, A::snippet}},
        {QStringLiteral("Documents/x"), true, {A::copy, A::search, A::todo, A::snippet}},
        {QStringLiteral("/tmp\n/etc"), true, {A::copy, A::search, A::snippet}},
        {QStringLiteral("12 × 3"), false, {A::copy, A::calculate, A::search, A::todo, A::snippet}},
        {QStringLiteral("2024"), false, {A::copy, A::search, A::todo, A::snippet}},
        {QStringLiteral("two words"), false, {A::copy, A::search, A::todo, A::snippet}},
        {QString(500, QLatin1Char('a')) + QStringLiteral(" b"), false, {A::copy, A::snippet}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(offered(c.text, {}, c.exists), c.expected) << c.text.toStdString();
}

TEST(SelectionActionTest, LengthLimitsCountUserPerceivedCharactersAfterTrimming) {
    // 10,000 characters is a bar, 10,001 none; an "é" made of two code points counts once.
    EXPECT_FALSE(offered(QString(10000, QLatin1Char('x'))).isEmpty());
    EXPECT_TRUE(offered(QString(10001, QLatin1Char('x'))).isEmpty());
    // 10,003 characters as passed in, but the spaces and the line break are trimmed before
    // counting.
    EXPECT_FALSE(offered(QStringLiteral("  ") + QString(10000, QLatin1Char('x')) + QStringLiteral("\n")).isEmpty());
    QString accents;
    // 500 pairs are 1,000 UTF-16 units but 500 characters, just inside the to-do limit; the extra
    // "e" below makes 501. A count by QString::size() would fail here.
    for (int i = 0; i < 500; ++i)
        accents += QStringLiteral("e\u0301");
    EXPECT_TRUE(offered(accents).contains(A::todo));
    EXPECT_FALSE(offered(accents + QStringLiteral("e")).contains(A::todo));
    EXPECT_TRUE(offered(QString(300, QLatin1Char('y'))).contains(A::search));
    EXPECT_FALSE(offered(QString(301, QLatin1Char('y'))).contains(A::search));
}

TEST(SelectionActionTest, HiddenButtonsGoButCopyStays) {
    const QSet<A> all(allSelectionActions().begin(), allSelectionActions().end());
    // Even with all actions hidden, copy is offered, so the bar for a text like this is not empty.
    EXPECT_EQ(offered(QStringLiteral("hello"), all), QList<A>{A::copy});
    EXPECT_EQ(offered(QStringLiteral("hello"), {A::copy, A::define}), (QList<A>{A::copy, A::search, A::todo, A::snippet}));
}

TEST(SelectionActionTest, LinksNeedADottedHostWithALetterTopLevel) {
    struct Case {
        QString text;
        std::optional<QString> link;
    };
    // The top level needs at least two letters and no digit, which rules out "example.c",
    // "example.c0m" and "1.5". A leading or trailing dot, or words after the host, also make the
    // text no link.
    const QList<Case> cases{
        {QStringLiteral("example.com"), QStringLiteral("https://example.com")},
        {QStringLiteral("HTTP://Example.org/a?b=1"), QStringLiteral("HTTP://Example.org/a?b=1")},
        {QStringLiteral("localhost:8080"), std::nullopt},
        {QStringLiteral("example.c0m"), std::nullopt},
        {QStringLiteral("example.c"), std::nullopt},
        {QStringLiteral(".example.com"), std::nullopt},
        {QStringLiteral("example.com."), std::nullopt},
        {QStringLiteral("example.com and more"), std::nullopt},
        {QStringLiteral("1.5"), std::nullopt},
    };
    for (const Case& c : cases) {
        const auto link = selection::link(c.text);
        // Stops at a mismatch, so the dereference of c.link below is reached only when both sides
        // hold a value.
        ASSERT_EQ(link.has_value(), c.link.has_value()) << c.text.toStdString();
        if (link) {
            // The hosts are compared in lower case, because QUrl lowers the host while the
            // expected text keeps its capitals.
            EXPECT_EQ(link->host().toLower(), QUrl(*c.link).host().toLower()) << c.text.toStdString();
        }
    }
    EXPECT_EQ(selection::link(QStringLiteral("example.com"))->scheme(), QStringLiteral("https"));
}

TEST(SelectionActionTest, PathsCalculationsAndWords) {
    EXPECT_EQ(selection::filePath(QStringLiteral("~/notes.md"), QStringLiteral("/home/u")), QStringLiteral("/home/u/notes.md"));
    EXPECT_EQ(selection::filePath(QStringLiteral("/etc/hosts"), QStringLiteral("/home/u")), QStringLiteral("/etc/hosts"));
    // A relative path has no known base folder, so it is refused instead of being joined to the
    // home folder.
    EXPECT_FALSE(selection::filePath(QStringLiteral("notes.md"), QStringLiteral("/home/u")));
    EXPECT_FALSE(selection::filePath(QStringLiteral("/a\n/b"), QStringLiteral("/home/u")));

    ASSERT_TRUE(selection::calculation(QStringLiteral("12 × 3")));
    EXPECT_EQ(selection::calculation(QStringLiteral("12 × 3"))->first, QStringLiteral("36"));
    EXPECT_TRUE(selection::calculation(QStringLiteral("8 ÷ 2")));
    EXPECT_FALSE(selection::calculation(QStringLiteral("2024")));
    // A colon makes it a time, not a sum.
    EXPECT_FALSE(selection::calculation(QStringLiteral("10:30 + 1")));
    // A valid sum in form, but 121 characters long.
    EXPECT_FALSE(selection::calculation(QStringLiteral("1+") + QString(119, QLatin1Char('1'))));
    EXPECT_FALSE(selection::calculation(QStringLiteral("plus 1+1")));

    // Hyphens, both forms of the apostrophe and letters outside ASCII belong to words, and two
    // letters are enough.
    for (const char* word : {"well-known", "don't", "don\u2019t", "ab", "Straße"})
        EXPECT_TRUE(selection::isWord(QString::fromUtf8(word))) << word;
    // Too short, too long at 41 letters, with a space, and with a digit.
    for (const QString& word : {QStringLiteral("a"), QString(41, QLatin1Char('w')), QStringLiteral("two words"),
                                QStringLiteral("abc1")})
        EXPECT_FALSE(selection::isWord(word)) << word.toStdString();
}

TEST(SelectionActionTest, SnippetTitlesTakeTheFirstLineCutToSixtyCharacters) {
    EXPECT_EQ(selection::snippetTitle(QStringLiteral("\n\n  First line\nsecond")), QStringLiteral("First line"));
    // The Unicode line separator ends a line like a line feed does.
    EXPECT_EQ(selection::snippetTitle(QStringLiteral("one\u2028two")), QStringLiteral("one"));
    // With no text to take a title from, a fixed one is used.
    EXPECT_EQ(selection::snippetTitle(QString()), QStringLiteral("Text"));
    const QString title = selection::snippetTitle(QString(61, QLatin1Char('t')));
    // 59 characters and the ellipsis make 60, so the cut title keeps to the limit; exactly 60
    // characters stay whole.
    EXPECT_EQ(title, QString(59, QLatin1Char('t')) + QStringLiteral("…"));
    EXPECT_EQ(selection::snippetTitle(QString(60, QLatin1Char('t'))), QString(60, QLatin1Char('t')));
}

TEST(SelectionPreferencesTest, StoredRecordsReadFieldByField) {
    const SelectionPreferences defaults;
    EXPECT_FALSE(defaults.enabled);
    EXPECT_TRUE(defaults.excludedBundleIDs.contains(QStringLiteral("org.keepassxc.KeePassXC")));

    const auto onlyEnabled = SelectionPreferences::decode(R"({"enabled": true})");
    ASSERT_TRUE(onlyEnabled);
    EXPECT_TRUE(onlyEnabled->enabled);
    EXPECT_TRUE(onlyEnabled->hidden.isEmpty());
    // A missing list means the default exclusions, unlike an empty list, which is kept as empty
    // below.
    EXPECT_EQ(onlyEnabled->excludedBundleIDs, SelectionPreferences::defaultExcludedBundleIDs());
    EXPECT_FALSE(onlyEnabled->pausedUntil);

    // One unknown name spoils the whole hidden set, and nothing else.
    const auto unknown = SelectionPreferences::decode(R"({"enabled": 1, "hidden": ["search", "nope"], "excludedBundleIDs": []})");
    ASSERT_TRUE(unknown);
    // The number 1 is not a JSON boolean, so the field falls back to off.
    EXPECT_FALSE(unknown->enabled);
    EXPECT_TRUE(unknown->hidden.isEmpty());
    EXPECT_TRUE(unknown->excludedBundleIDs.isEmpty());

    // An array is refused even when it holds a valid record.
    EXPECT_FALSE(SelectionPreferences::decode(R"([{"enabled": true}])"));
    EXPECT_FALSE(SelectionPreferences::decode("not json"));
    // A pause beyond any date is unreadable, not undefined.
    const auto far = SelectionPreferences::decode(R"({"pausedUntil": 1e300})");
    ASSERT_TRUE(far);
    EXPECT_FALSE(far->pausedUntil);
}

TEST(SelectionPreferencesTest, EncodingRoundTripsAndKeepsAnEmptiedExclusionList) {
    SelectionPreferences preferences;
    preferences.enabled = true;
    preferences.hidden = {SelectionAction::todo, SelectionAction::define};
    preferences.excludedBundleIDs = {};
    // The 250 ms must survive the round trip, so the stored seconds need their fraction.
    preferences.pausedUntil = QDateTime(QDate(2026, 12, 28), QTime(21, 30, 15, 250), Qt::UTC);
    const QByteArray data = preferences.encode();
    // The empty list must be written out: leaving the key away would bring the default exclusions
    // back at the next decode.
    EXPECT_TRUE(data.contains(R"("excludedBundleIDs":[])"));
    const auto read = SelectionPreferences::decode(data);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, preferences);
    // Seconds since 1 January 2001, as the stored form has always had them.
    EXPECT_TRUE(SelectionPreferences::decode(R"({"pausedUntil": 0.5})")->pausedUntil ==
                QDateTime(QDate(2001, 1, 1), QTime(0, 0, 0, 500), Qt::UTC));

    const QDateTime now = QDateTime::currentDateTime();
    // A pause that has run out no longer counts, though its time is still in the record.
    preferences.pausedUntil = now.addSecs(-1);
    EXPECT_FALSE(preferences.isPaused(now));
    preferences.pausedUntil = now.addSecs(60);
    EXPECT_TRUE(preferences.isPaused(now));
}

} // namespace
} // namespace talvorn
