/*
 * Tests the basic text transforms and the building of web search addresses, both of which answer
 * with a value or a `TextActionError`. The transforms run from a table of input and expected
 * output, followed by tests of the byte limits on either side of the boundary. The search tests
 * read the finished address back through `QUrlQuery`, so they prove that the text survives the
 * encoding and not merely that an address came out.
 */
#include "TALVORN/launcher/textactions/TextSearchSource.h"
#include "TALVORN/launcher/textactions/TextTransform.h"

#include <QUrlQuery>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

struct TransformCase {
    TextTransform transform;
    QString text;
    QString expected;
};

// `cleanWhitespace` works line by line: "  a \t b  " becomes "a b", and the blank line after it
// stays. `joinLines` treats line breaks as white space like the rest, so a text of spaces alone
// gives an empty result and no error. `sortLines` keeps duplicates and blank lines. `uniqueLines`
// keeps the first of equal lines: "b\na\nb\n" splits into b, a, b and an empty piece, and that
// last piece is why the line break at the end remains.
TEST(TextTransformTest, RulesOfTheSevenTransforms) {
    const std::vector<TransformCase> cases{
        {TextTransform::plain, QStringLiteral(" keep\tit "), QStringLiteral(" keep\tit ")},
        {TextTransform::uppercase, QStringLiteral("straße"), QStringLiteral("STRASSE")},
        {TextTransform::lowercase, QStringLiteral("ÀB"), QStringLiteral("àb")},
        {TextTransform::cleanWhitespace, QStringLiteral("  a \t b  \r\n\r\n c "), QStringLiteral("a b\n\nc")},
        {TextTransform::cleanWhitespace, QStringLiteral("a\u2028b\u2029c\rd"), QStringLiteral("a\nb\nc\nd")},
        // A no-break space and an ideographic space are white space too.
        {TextTransform::cleanWhitespace, QStringLiteral("x\u00A0\u3000y"), QStringLiteral("x y")},
        {TextTransform::joinLines, QStringLiteral("a\n\n  b\tc"), QStringLiteral("a b c")},
        {TextTransform::joinLines, QStringLiteral("   "), QString()},
        {TextTransform::sortLines, QStringLiteral("b\n\na\nb"), QStringLiteral("\na\nb\nb")},
        // Scalar order, not UTF-16 order: U+FF21 sorts before an emoji above the surrogates.
        {TextTransform::sortLines, QStringLiteral("\U0001F600\n\uFF21"), QStringLiteral("\uFF21\n\U0001F600")},
        {TextTransform::uniqueLines, QStringLiteral("b\na\nb\n"), QStringLiteral("b\na\n")},
        // A precomposed é and e with a combining accent are one line; case still counts.
        {TextTransform::uniqueLines, QStringLiteral("\u00E9\ne\u0301\nE"), QStringLiteral("\u00E9\nE")},
    };
    for (const TransformCase& each : cases) {
        const auto result = apply(each.transform, each.text);
        // Reading the value of a failed result below would be undefined, so a failure stops the
        // test here and names the transform.
        ASSERT_TRUE(result.has_value()) << rawValue(each.transform).toStdString();
        EXPECT_EQ(*result, each.expected) << rawValue(each.transform).toStdString() << " of "
                                          << each.text.toStdString();
    }
}

// The limit is measured in UTF-8 bytes and not in the UTF-16 units that `QString::size` counts.
// Plain letters, at one byte each, fix the boundary at 262,144.
TEST(TextTransformTest, LimitsCountUtf8Bytes) {
    EXPECT_EQ(apply(TextTransform::plain, QString()).error(), TextActionError::empty);
    EXPECT_TRUE(apply(TextTransform::plain, QStringLiteral(" ")).has_value()) << "white space alone is not empty";
    EXPECT_TRUE(apply(TextTransform::plain, QString(262144, QLatin1Char('a'))).has_value());
    EXPECT_EQ(apply(TextTransform::plain, QString(262145, QLatin1Char('a'))).error(), TextActionError::tooLarge);
    // "€" is three bytes: 87,382 of them are 262,146 bytes.
    EXPECT_EQ(apply(TextTransform::plain, QString(87382, QChar(0x20AC))).error(), TextActionError::tooLarge);
    // 87,381 x 3 = 262,143 bytes, the largest whole number of euro signs that fits.
    EXPECT_TRUE(apply(TextTransform::plain, QString(87381, QChar(0x20AC))).has_value());
    // The emoji takes two UTF-16 units but counts as one character of four bytes. Counting each
    // surrogate by itself would give a wrong sum.
    EXPECT_EQ(TextActionLimits::utf8Bytes(QStringLiteral("a\u00E9\u20AC\U0001F600")), 1 + 2 + 3 + 4);
    // "ŉ" (two bytes) uppercases to "ʼN" (three bytes): the result can outgrow its input, never 1 MiB here.
    const auto grown = apply(TextTransform::uppercase, QString(131072, QChar(0x0149)));
    // The input is 131,072 x 2 = 262,144 bytes, exactly at the limit, and the result is 131,072 x
    // 3 = 393,216. The input limit must therefore not be applied to the result.
    ASSERT_TRUE(grown.has_value());
    EXPECT_GT(TextActionLimits::utf8Bytes(*grown), 262144);
}

// The raw values are compared with their case, and an unknown one gives no value instead of a
// default.
TEST(TextTransformTest, RawValuesAreExact) {
    EXPECT_EQ(textTransformFromRawValue(QStringLiteral("sortLines")), TextTransform::sortLines);
    EXPECT_EQ(textTransformFromRawValue(QStringLiteral("SortLines")), std::nullopt);
    EXPECT_EQ(textSearchSourceFromRawValue(QStringLiteral("Wikipedia")), TextSearchSource::wikipedia);
    EXPECT_EQ(textSearchSourceFromRawValue(QStringLiteral("Bing")), std::nullopt);
    EXPECT_EQ(title(TextTransform::uniqueLines), QStringLiteral("Remove Duplicate Lines"));
}

TEST(TextSearchSourceTest, TheTextArrivesAsOneQueryValue) {
    // Holds the characters that have a meaning of their own in a query, outer spaces, a letter
    // outside ASCII and a literal "%20", which has to come back as those three characters and not
    // as a space.
    const QString text = QStringLiteral(" a+b&c=d#e?f %20 ü ");
    for (TextSearchSource source : allTextSearchSources()) {
        const auto url = searchURL(source, text);
        ASSERT_TRUE(url.has_value()) << rawValue(source).toStdString();
        EXPECT_EQ(url->scheme(), QStringLiteral("https"));
        EXPECT_TRUE(url->fragment().isEmpty()) << "a # in the text started a fragment";
        const QUrlQuery query(*url);
        // A second item would mean that the "&" in the text had split the query.
        ASSERT_EQ(query.queryItems().size(), 1) << url->toString().toStdString();
        // The name of the parameter differs between the sources, so a source added with a third
        // name needs a branch here.
        const QString name = source == TextSearchSource::wikipedia ? QStringLiteral("search") : QStringLiteral("q");
        EXPECT_EQ(query.queryItemValue(name, QUrl::FullyDecoded), text) << url->toString().toStdString();
    }
    EXPECT_EQ(searchURL(TextSearchSource::google, QStringLiteral("x"))->toString(),
              QStringLiteral("https://www.google.com/search?q=x"));
    EXPECT_EQ(searchURL(TextSearchSource::wikipedia, QStringLiteral("y"))->toString(),
              QStringLiteral("https://en.wikipedia.org/w/index.php?search=y"));
}

TEST(TextSearchSourceTest, BlankLongOrUnencodableTextHasNoAddress) {
    // 1 + 2,046 + 1 = 2,048 bytes. The outer spaces count towards the limit, since one more letter
    // is refused below.
    const QString exact = QLatin1Char(' ') + QString(2046, QLatin1Char('a')) + QLatin1Char(' ');
    EXPECT_TRUE(searchURL(TextSearchSource::duckDuckGo, exact).has_value()) << "2,048 bytes can be searched";
    EXPECT_EQ(searchURL(TextSearchSource::duckDuckGo, exact + QLatin1Char('a')).error(),
              TextActionError::searchTooLarge);
    // Blank text shares the error of text that is too long, so a caller can't tell the two apart
    // by the error value.
    EXPECT_EQ(searchURL(TextSearchSource::duckDuckGo, QStringLiteral(" \n\t ")).error(), TextActionError::searchTooLarge);
    // An unpaired surrogate has no UTF-8 form: no address rather than a wrong one.
    QString broken = QStringLiteral("ab");
    // The lone high surrogate goes between two ordinary letters, so the text is neither blank nor
    // long and only the encoding can be the reason for the refusal.
    broken.insert(1, QChar(0xD800));
    EXPECT_EQ(searchURL(TextSearchSource::duckDuckGo, broken).error(), TextActionError::searchTooLarge);
}

} // namespace
} // namespace talvorn
