/*
 * Feeds fixed strings to the text cleaner and compares the resulting text and the counts that come
 * with it. The first tests call single steps (links, hidden characters, spaces, lines, lists,
 * joins, quotes), so that a failure points at one step. The later ones go through cleanText, which
 * applies what the options switch on, including the user's replacements, and notes what it did in
 * a report. The tests share no state, and the calls are static, so they may run in any order.
 */
#include "TALVORN/clipboard/cleanpaste/CleanPasteCleaner.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Runs cleanLinks once over the whole text and hands out the counts only to callers that ask for
// them; a null pointer skips that count.
QString linksOf(const QString& text, int* removed = nullptr, int* hops = nullptr) {
    const auto cleaned = CleanPasteCleaner::cleanLinks(text);
    if (removed)
        *removed = cleaned.removed;
    if (hops)
        *hops = cleaned.hops;
    return cleaned.text;
}

TEST(CleanPasteLinks, RemovesTrackingFromRealLinks) {
    // Some parameters go on one site and stay on another: "si" is dropped for youtube.com,
    // youtu.be and open.spotify.com but kept for example.com, and "tag" is dropped for amazon.de
    // but kept for example.com. Names match in upper case and percent-encoded too, as UTM_SOURCE
    // and utm%5Fsource show.
    const struct {
        const char* link;
        // What is left stays as it was written: a link without a scheme does not gain one, a
        // fragment survives, and the question mark goes when no parameter remains.
        const char* cleaned;
        // Counts parts removed, not links. The amazon.de row gives 6: the "ref=" path segment plus
        // keywords, qid, sr, tag and hvadid.
        int removed;
        // Redirects replaced by their target. In the first google.com row the target is taken out
        // of "q" and then cleaned itself, which gives 1 hop and 1 removal; the wrapper's own "sa"
        // and "usg" are not counted. A javascript target is not followed.
        int hops;
    } cases[] = {
        {"https://www.example.org/story?id=42&utm_source=newsletter&utm_medium=email&fbclid=IwAR0abc",
         "https://www.example.org/story?id=42", 3, 0},
        {"https://shop.example.com/p?UTM_SOURCE=x&color=red", "https://shop.example.com/p?color=red", 1, 0},
        {"https://shop.example.com/p?utm%5Fsource=x&color=red", "https://shop.example.com/p?color=red", 1, 0},
        {"https://example.com/a?gclid=abc#section-2", "https://example.com/a#section-2", 1, 0},
        {"example.com/page?utm_campaign=spring&x=1", "example.com/page?x=1", 1, 0},
        {"https://www.youtube.com/watch?v=dQw4w9WgXcQ&si=Ab12Cd34&feature=shared", "https://www.youtube.com/watch?v=dQw4w9WgXcQ", 2, 0},
        {"https://youtu.be/dQw4w9WgXcQ?si=Ab12Cd34", "https://youtu.be/dQw4w9WgXcQ", 1, 0},
        {"https://example.com/watch?v=1&si=keep", "https://example.com/watch?v=1&si=keep", 0, 0},
        {"https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC?si=1a2b3c", "https://open.spotify.com/track/4uLU6hMCjMI75M1A2tKUQC", 1, 0},
        {"https://www.amazon.de/dp/B08N5WRWNW/ref=sr_1_3?keywords=kindle&qid=1700000000&sr=8-3&tag=aff-21&hvadid=123&th=1",
         "https://www.amazon.de/dp/B08N5WRWNW?th=1", 6, 0},
        {"https://example.com/dp/B08N5WRWNW?tag=aff-21", "https://example.com/dp/B08N5WRWNW?tag=aff-21", 0, 0},
        {"https://www.google.com/url?sa=t&q=https%3A%2F%2Fexample.org%2Farticle%3Fid%3D7%26utm_medium%3Dsocial&usg=AOv",
         "https://example.org/article?id=7", 1, 1},
        {"https://www.google.com/url?q=javascript%3Aalert(1)", "https://www.google.com/url?q=javascript%3Aalert(1)", 0, 0},
        {"https://www.linkedin.com/posts/someone_activity-7?trk=public_post&utm_source=share&rcm=ACoA",
         "https://www.linkedin.com/posts/someone_activity-7", 3, 0},
        {"https://www.tiktok.com/@user/video/72?is_from_webapp=1&sender_device=pc", "https://www.tiktok.com/@user/video/72", 2, 0},
        {"https://www.aliexpress.com/item/1005.html?spm=a2g0o&algo_pvid=x&gatewayAdapt=glo2deu", "https://www.aliexpress.com/item/1005.html", 3, 0},
        {"https://www.aliexpress.com/w/wholesale-cable.html?spm=a2g0o&SearchText=cable", "https://www.aliexpress.com/w/wholesale-cable.html?SearchText=cable", 1, 0},
        {"https://www.reddit.com/r/linux/comments/abc/title/?share_id=xyz&utm_content=1&ref=share", "https://www.reddit.com/r/linux/comments/abc/title/", 3, 0},
        {"https://www.facebook.com/photo?fbid=1&set=a.2&__cft__[0]=AZX&__tn__=EH-R", "https://www.facebook.com/photo?fbid=1&set=a.2&__cft__[0]=AZX", 1, 0},
        {"https://www.booking.com/hotel/de/x.html?aid=304142&label=gen173&checkin=2025-05-01", "https://www.booking.com/hotel/de/x.html?checkin=2025-05-01", 2, 0},
        {"https://example.com/plain", "https://example.com/plain", 0, 0},
    };
    for (const auto& c : cases) {
        // Starts at -1, which no row expects, so a count that is not filled in fails the test.
        int removed = -1, hops = -1;
        EXPECT_EQ(linksOf(QString::fromUtf8(c.link), &removed, &hops), QString::fromUtf8(c.cleaned)) << c.link;
        EXPECT_EQ(removed, c.removed) << c.link;
        EXPECT_EQ(hops, c.hops) << c.link;
    }
}

TEST(CleanPasteLinks, FollowsAtMostThreeRedirectsAndLeavesMailAlone) {
    const QString inner = QStringLiteral("https://example.org/?utm_source=x");
    QString chain = inner;
    // Each round encodes the whole chain so far, so the link inside remains a single "q" value and
    // has to be decoded layer by layer.
    for (int i = 0; i < 3; ++i)
        chain = QStringLiteral("https://www.google.com/url?q=") + QString::fromUtf8(QUrl::toPercentEncoding(chain));
    int removed = 0, hops = 0;
    EXPECT_EQ(linksOf(chain, &removed, &hops), inner);
    EXPECT_EQ(hops, 3);
    // The third hop uses up the limit and its target is taken as it is, so utm_source survives
    // here, while the target of a single hop in the table above is cleaned.
    EXPECT_EQ(removed, 0);
    // The address with "?subject=hi" is not treated as a link, and the full stop that ends the
    // sentence is not part of the last link's query.
    const QString mail = QStringLiteral("Write to ada@example.com?subject=hi or see https://a.example/?fbclid=1.");
    EXPECT_EQ(linksOf(mail), QStringLiteral("Write to ada@example.com?subject=hi or see https://a.example/."));
}

TEST(CleanPasteCleaner, CleansTheInvisibleCharactersItShould) {
    // Whether a character goes depends on its neighbours. A right-to-left mark after Hebrew stays,
    // while a left-to-right mark after Latin letters goes; a joiner between two emoji stays,
    // between "a" and "b" it goes; tag characters stay in a flag sequence and go after a plain
    // letter. Tab, CR and LF are kept.
    const struct {
        const char16_t* text;
        const char16_t* cleaned;
        // Counts characters, not UTF-16 units: U+E0067 takes two units in a QString and still
        // counts as 1.
        int removed;
    } cases[] = {
        {u"a\u200Bb", u"ab", 1},
        {u"abc\u200E", u"abc", 1},
        {u"\u05E9\u05DC\u05D5\u05DD\u200F", u"\u05E9\u05DC\u05D5\u05DD\u200F", 0},
        {u"\U0001F468\u200D\U0001F469", u"\U0001F468\u200D\U0001F469", 0},
        {u"a\u200Db", u"ab", 1},
        {u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", u"\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F", 0},
        {u"a\U000E0067", u"a", 1},
        {u"soft\u00ADhyphen\tand\r\n", u"softhyphen\tand\r\n", 1},
    };
    for (const auto& c : cases) {
        const auto [text, removed] = CleanPasteCleaner::removeInvisible(QString::fromUtf16(c.text));
        EXPECT_EQ(text, QString::fromUtf16(c.cleaned)) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(removed, c.removed) << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(CleanPasteCleaner, TidiesSpacesLinesListsJoinsAndQuotes) {
    // The no-break space becomes an ordinary one, but the wide ideographic space U+3000 is text
    // and stays.
    EXPECT_EQ(CleanPasteCleaner::normalizeSpaces(QStringLiteral("a\u00A0b\u3000c")), QStringLiteral("a b\u3000c"));
    // Four line ends in a row shrink to one blank line, CR LF becomes LF, and spaces at line ends
    // and breaks at the end of the text go.
    EXPECT_EQ(CleanPasteCleaner::tidyLines(QStringLiteral("a  \r\n\r\n\r\n\r\nb  \n\n")), QStringLiteral("a\n\nb"));
    // Without the line step a CR LF pair does not end a line: only the first bullet is rebuilt.
    EXPECT_EQ(CleanPasteCleaner::tidyLists(QStringLiteral("\u2022\tone\r\n\u2022\ttwo")), QStringLiteral("\u2022 one\r\n\u2022\ttwo"));
    // A tab after the marker is what makes a dash a list item: "–" with a tab becomes a bullet,
    // with a space it stays. The level sets sign and indent: "o" gives two spaces and ◦, "§" four
    // spaces and ▪. Neither "12345." nor "e.g." counts as a number, even before a tab.
    const struct {
        const char16_t* line;
        const char16_t* tidied;
    } lines[] = {
        {u"\u2022\tWord", u"\u2022 Word"},
        {u"\to\tDetail", u"  \u25E6 Detail"},
        {u"1.\tWord", u"1. Word"},
        {u"\u00A7\tWord", u"    \u25AA Word"},
        {u"- Word", u"- Word"},
        {u"* Word", u"* Word"},
        {u"1. Word", u"1. Word"},
        {u"\u2022Word", u"\u2022Word"},
        {u"    \u2022 Word", u"    \u25AA Word"},
        {u"\u2013\tWord", u"\u2022 Word"},
        {u"\u2013 Word", u"\u2013 Word"},
        {u"12345.\tWord", u"12345.\tWord"},
        {u"e.g.\tWord", u"e.g.\tWord"},
    };
    for (const auto& c : lines)
        EXPECT_EQ(CleanPasteCleaner::tidyListLine(QString::fromUtf16(c.line)), QString::fromUtf16(c.tidied))
            << QString::fromUtf16(c.line).toStdString();

    // 39 letters and a space: the line end gives way to the space that is already there, and no
    // second one is added.
    const QString forty = QString(39, u'x') + u' ';
    EXPECT_EQ(CleanPasteCleaner::joinLines(forty + u'\n' + QString(40, u'y')), QString(39, u'x') + u' ' + QString(40, u'y'));
    // At 29 characters the first line is too short to count as wrapped, so the break stays.
    EXPECT_EQ(CleanPasteCleaner::joinLines(QString(29, u'x') + u'\n' + QString(40, u'y')), QString(29, u'x') + u'\n' + QString(40, u'y'));
    // Long enough to be joined, but the next line starts a list item.
    EXPECT_EQ(CleanPasteCleaner::joinLines(QString(40, u'x') + QStringLiteral("\n1. next")), QString(40, u'x') + QStringLiteral("\n1. next"));
    // The first line has 35 + 4 = 39 characters. A hyphen at its end goes together with the break,
    // and no space takes their place.
    EXPECT_EQ(CleanPasteCleaner::joinLines(QString(35, u'x') + QStringLiteral(" hy-\nphen")), QString(35, u'x') + QStringLiteral(" hyphen"));
    // Curly quotes and the apostrophe become straight; the guillemets are left alone.
    EXPECT_EQ(CleanPasteCleaner::straightenQuotes(QStringLiteral("\u201Cit\u2019s\u201D \u00ABno\u00BB")), QStringLiteral("\"it's\" \u00ABno\u00BB"));
}

TEST(CleanPasteCleaner, AppliesTheUsersRulesLastAndSkipsBrokenOrRunawayPatterns) {
    CleanPasteOptions options;
    // The first flag makes the pattern a regular expression, the second switches the rule on. "("
    // does not compile and is passed over without stopping the rules after it, and "off" is
    // switched off, so that word stays.
    options.replacements = {{QUuid::createUuid(), QStringLiteral("("), QStringLiteral("x"), true, true},
                            {QUuid::createUuid(), QStringLiteral(" -- "), QStringLiteral(" \u2013 "), false, true},
                            {QUuid::createUuid(), QStringLiteral("(\\d+)"), QStringLiteral("#$1"), true, true},
                            {QUuid::createUuid(), QStringLiteral("off"), QStringLiteral("ON"), false, false}};
    CleanPasteReport report;
    EXPECT_EQ(CleanPasteCleaner::cleanText(QStringLiteral("a -- 12 off 3"), options, report), QStringLiteral("a \u2013 #12 off #3"));
    EXPECT_TRUE(report.changedText);
    // Canonically equivalent text matches a literal rule.
    options.replacements = {{QUuid::createUuid(), QStringLiteral("caf\u00E9"), QStringLiteral("tea"), false, true}};
    // The text spells the letter as "e" plus U+0301, the rule as the single character U+00E9.
    EXPECT_EQ(CleanPasteCleaner::cleanText(QStringLiteral("cafe\u0301!"), options, report), QStringLiteral("tea!"));

    // Nested repeats without a "b" to find: the ways to split the letters double with each further
    // "a". The second rule shows that the rules go on once this one is given up.
    options.replacements = {{QUuid::createUuid(), QStringLiteral("(a+)+b"), QStringLiteral("x"), true, true},
                            {QUuid::createUuid(), QStringLiteral("c"), QStringLiteral("d"), false, true}};
    const QString runaway = QString(40, u'a') + u'c';
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(CleanPasteCleaner::cleanText(runaway, options, report), QString(40, u'a') + u'd');
    // A wide limit that tells a match that is cut off from one that runs on, without depending on
    // the speed of the machine.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(CleanPasteCleaner, CleansTheSampleWithTheDefaultOptions) {
    const QString text = QStringLiteral(
        "Read the full story: https://news.example.net/story?id=42&utm_source=newsletter&utm_medium=email&fbclid=IwAR0abc\n"
        "It\u200B\u2019s \u201Cworth\u201D a look\u00A0\u2014 really.\u2060\n\n\n\n"
        "\u2022\tFirst point\no\tDetail\n\u2022\tSecond point");
    CleanPasteReport report;
    const QString cleaned = CleanPasteCleaner::cleanText(text, CleanPasteOptions(), report);
    EXPECT_EQ(cleaned, QStringLiteral("Read the full story: https://news.example.net/story?id=42\n"
                                      "It\u2019s \u201Cworth\u201D a look \u2014 really.\n\n"
                                      "\u2022 First point\n  \u25E6 Detail\n\u2022 Second point"));
    // These are utm_source, utm_medium and fbclid; "id" stays.
    EXPECT_EQ(report.trackers, 3);
    // U+200B and U+2060. The no-break space is replaced by an ordinary one and does not count as
    // hidden.
    EXPECT_EQ(report.invisible, 2);
    EXPECT_EQ(report.summary(), QStringLiteral("3 trackers removed \u00B7 2 hidden characters removed"));

    CleanPasteReport untouched;
    EXPECT_EQ(CleanPasteCleaner::cleanText(QString(), CleanPasteOptions(), untouched), QString());
    EXPECT_EQ(untouched, CleanPasteReport());
    CleanPasteOptions quotes;
    quotes.straightQuotes = true;
    // The same report goes through these calls, so the unchanged text has to come before the one
    // that sets changedText.
    EXPECT_EQ(CleanPasteCleaner::cleanText(QStringLiteral("plain"), quotes, untouched), QStringLiteral("plain"));
    EXPECT_FALSE(untouched.changedText);
    EXPECT_EQ(CleanPasteCleaner::cleanText(QStringLiteral("\u2019"), quotes, untouched), QStringLiteral("'"));
    EXPECT_TRUE(untouched.changedText);
}

} // namespace
} // namespace talvorn
