/*
 * Checks the archive form of a snippet library and the rule for abbreviations. Snippets go through
 * `encoded` to bytes and through `decode` back, and the tests look at the bytes, the values and
 * the kind of error. A library that breaks a rule is told apart from a document that cannot be
 * read.
 */
#include "TALVORN/clipboard/snippets/SnippetArchive.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

TextSnippet snippet(const QString& title, std::optional<QString> abbreviation = std::nullopt,
                    const QString& text = QStringLiteral("Best regards")) {
    // Every call makes a new id, so two snippets clash only where a test copies the id on purpose.
    return TextSnippet{QUuid::createUuid(), title, {}, text, std::move(abbreviation)};
}

TEST(SnippetArchive, RoundTripsAndLeavesAbsentAbbreviationsOut) {
    const QList<TextSnippet> snippets{snippet(QStringLiteral("Sig"), QStringLiteral(";sig")), snippet(QStringLiteral("Plain"))};
    const auto bytes = SnippetArchive::encoded(1, snippets);
    ASSERT_TRUE(bytes);
    // Two snippets, one with an abbreviation: the key appears once, so an absent one is left out
    // rather than written as null.
    EXPECT_EQ(bytes->count("abbreviation"), 1);
    const auto decoded = SnippetArchive::decode(*bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->snippets, snippets);
}

TEST(SnippetArchive, RefusesLibrariesThatBreakARule) {
    QList<TextSnippet> twoHundredOne;
    for (int i = 0; i < 201; ++i)
        twoHundredOne.append(snippet(QStringLiteral("S%1").arg(i)));
    TextSnippet twin = snippet(QStringLiteral("A"));
    TextSnippet sameId = snippet(QStringLiteral("B"));
    // The twins differ in title and share only the id, so that is the one rule their row breaks.
    sameId.id = twin.id;
    // Each refused row breaks a single rule and most have a valid neighbour: 200 snippets pass and
    // 201 do not, ";a" twice is refused while ";a" beside ";A" is accepted.
    const struct {
        const char* name;
        int version;
        QList<TextSnippet> snippets;
        bool valid;
    } cases[] = {
        {"version 2", 2, {}, false},
        {"empty version 1", 1, {}, true},
        {"201 snippets", 1, twoHundredOne, false},
        {"200 snippets", 1, twoHundredOne.mid(0, 200), true},
        {"same abbreviation", 1, {snippet("A", ";a"), snippet("B", ";a")}, false},
        {"abbreviations differing in case", 1, {snippet("A", ";a"), snippet("B", ";A")}, true},
        {"no abbreviations", 1, {snippet("A"), snippet("B")}, true},
        {"same id", 1, {twin, sameId}, false},
        {"abbreviation on a text with an input", 1, {snippet("A", ";a", "{{input:Name}}")}, false},
        {"blank title", 1, {snippet("  ")}, false},
    };
    for (const auto& c : cases) {
        const auto result = SnippetArchive::encoded(c.version, c.snippets);
        EXPECT_EQ(result.has_value(), c.valid) << c.name;
        // Whatever rule was broken, the caller gets the same error; `name` tells the rows apart in
        // a failure.
        if (!result) {
            EXPECT_EQ(result.error(), SnippetError::invalidArchive()) << c.name;
        }
    }
}

TEST(SnippetArchive, DecodingRefusesOversizedInputUnreadableDocumentsAndReadsLeniently) {
    // One byte over 2 MiB (2 × 1024 × 1024 = 2097152). Blanks are no JSON either, so getting
    // `invalidArchive` and not `unreadableDocument` shows that the size is judged before parsing.
    EXPECT_EQ(SnippetArchive::decode(QByteArray(2097153, ' ')).error(), SnippetError::invalidArchive());
    EXPECT_EQ(SnippetArchive::decode("not json").error().kind, SnippetError::Kind::unreadableDocument);
    EXPECT_EQ(SnippetArchive::decode(R"({"version":1})").error().kind, SnippetError::Kind::unreadableDocument);
    EXPECT_EQ(SnippetArchive::decode(QByteArray()).error().kind, SnippetError::Kind::unreadableDocument);

    // Unknown keys are skipped at both levels, and a null abbreviation reads as none.
    const QByteArray lenient = R"({"version":1,"extra":true,"snippets":[
        {"id":"0E7F3C52-7B0A-4E63-9E59-2A6C8C5D9B10","title":"T","collection":"","text":"x","abbreviation":null,"more":1}]})";
    const auto decoded = SnippetArchive::decode(lenient);
    ASSERT_TRUE(decoded) << decoded.error().message.toStdString();
    EXPECT_FALSE(decoded->snippets.first().abbreviation);
    // Encoding again drops what decoding skipped, so unknown keys do not survive a round trip.
    const auto again = SnippetArchive::encoded(1, decoded->snippets);
    EXPECT_FALSE(again->contains("more"));
    EXPECT_FALSE(again->contains("abbreviation"));
}

TEST(TextSnippet, KeywordsNeedTwoToThirtyTwoCharactersNoSpaceAndANonLetter) {
    // The two long keywords differ by one character and lie on either side of the upper limit.
    // Accented letters count as letters, so "ééé" has no non-letter, and length is counted in
    // characters after decoding, not in bytes.
    const struct {
        const char* keyword;
        bool valid;
    } cases[] = {
        {";sig", true}, {"addr!", true}, {"sig", false}, {";", false}, {" ;sig", false},
        {";s ig", false}, {"a1", true}, {"ab\ncd", false}, {";aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", true},
        {";aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false}, {"ééé", false}, {"é1", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isValidSnippetKeyword(QString::fromUtf8(c.keyword)), c.valid) << c.keyword;
}

} // namespace
} // namespace talvorn
