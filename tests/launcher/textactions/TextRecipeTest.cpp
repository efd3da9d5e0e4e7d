/*
 * Runs text recipes on fixed input and compares their whole results. A recipe is looked up by id
 * and run through `TextActions::checkInput`, and its result or failure is folded into one string,
 * so a table row can expect a converted text or an error sentence alike. One table drives the
 * conversions and another the suggestions of `detectedTransforms`, where the order of the ids
 * counts too. Separate tests cover size limits, random values, local time and input built to
 * exhaust a parser. The tests based on `TextRecipeTest` share a US English default locale.
 */
#include "TALVORN/launcher/textactions/TextRecipe.h"
#include "TALVORN/launcher/textactions/TextRecipeConversions.h"

#include <QFile>
#include <QLocale>
#include <QSet>
#include <gtest/gtest.h>

namespace talvorn {
namespace {

// Folds three outcomes into one string: the recipe's result, "<error> " plus the failure's
// sentence, or "<no recipe ...>" for an unknown id. A misspelt id in a test therefore shows up as
// a readable mismatch instead of a null dereference.
QString run(const char* id, const QString& text) {
    const TextRecipe* recipe = TextRecipe::lookup(QString::fromLatin1(id));
    if (!recipe)
        return QStringLiteral("<no recipe %1>").arg(QString::fromLatin1(id));
    // Going through `checkInput` and not calling the recipe's own function means the limits on
    // input and output are part of what each caller of this helper tests.
    auto result = TextActions::checkInput(*recipe, text);
    return result ? *result : QStringLiteral("<error> ") + failureMessage(result.error());
}

// Keeps the catalogue's own order, so comparing against this list tests the order of the recipes
// as well as their membership.
QStringList idsOf(TextRecipeGroup group) {
    QStringList ids;
    for (const TextRecipe& recipe : TextRecipe::all())
        if (recipe.group == group)
            ids.append(recipe.id);
    return ids;
}

// Fixes the default locale, because some expected texts depend on it: "1,232.5" in the sum recipe
// needs US digit grouping and "Nov" in the JWT recipe needs English month names.
class TextRecipeTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    // The default locale belongs to the whole process, so it is set back to C for tests that don't
    // use this fixture.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Adding, removing or moving a recipe means updating this test: it fixes the total, the order of
// the groups and the exact content of the hash group.
TEST_F(TextRecipeTest, TheCatalogueHoldsSixtySixRecipesInGroupOrder) {
    const auto& all = TextRecipe::all();
    ASSERT_EQ(all.size(), 66u);
    QSet<QString> ids;
    // The recipes must come in ascending order of their group's enum value. Equal neighbours pass,
    // a step back fails, so a recipe added at the end of the list under an earlier group is caught
    // here.
    int lastGroup = 0;
    for (const TextRecipe& recipe : all) {
        ids.insert(recipe.id);
        // `smart` is a value of the group enum that no recipe of the catalogue may carry.
        EXPECT_NE(recipe.group, TextRecipeGroup::smart) << recipe.id.toStdString();
        EXPECT_GE(int(recipe.group), lastGroup) << recipe.id.toStdString();
        lastGroup = int(recipe.group);
    }
    // The set drops duplicates, so a size below 66 means that two recipes share an id.
    EXPECT_EQ(ids.size(), 66);
    EXPECT_EQ(idsOf(TextRecipeGroup::hash), (QStringList{"sha256", "sha1", "sha512", "md5"}));
    EXPECT_EQ(TextRecipe::lookup("jsonUnescape")->title, QStringLiteral("Unescape \\n and \\\""));
    // A default pin whose id has been renamed or removed in the catalogue would resolve to null
    // here.
    for (const QString& pinned : TextRecipe::defaultPinnedIDs())
        EXPECT_NE(TextRecipe::lookup(pinned), nullptr) << pinned.toStdString();
    // The raw value is matched with its case: "numbers" is a group, "Numbers" is none.
    EXPECT_EQ(textRecipeGroupFromRawValue("numbers"), TextRecipeGroup::numbers);
    EXPECT_EQ(textRecipeGroupFromRawValue("Numbers"), std::nullopt);
}

// The ids collected by `found` stay in catalogue order, so the exact lists below also fix the
// order in which hits are shown.
TEST_F(TextRecipeTest, SearchMatchesTitlesGroupTitlesAndKeywordsButNotIds) {
    const auto found = [](const QString& query) {
        QStringList ids;
        for (const TextRecipe& recipe : TextRecipe::all())
            if (recipe.matches(query))
                ids.append(recipe.id);
        return ids;
    };
    // A query of white space alone filters nothing and returns the full catalogue.
    EXPECT_EQ(found("   ").size(), 66);
    EXPECT_EQ(found("SORT"), (QStringList{"sortAZ", "sortZA", "sortLength", "jsonSort"}));
    // "deburr" is the id of a recipe but stands in no title, group title or keyword, so finding
    // nothing proves that ids aren't searched.
    EXPECT_TRUE(found("deburr").isEmpty());
    // The word must hit the whole casing group and no recipe outside it. A new recipe elsewhere
    // with "case" in its title or keywords breaks this line.
    EXPECT_EQ(found("case"), idsOf(TextRecipeGroup::casing));
    EXPECT_TRUE(found("base 16").contains("decToHex"));
    EXPECT_FALSE(found("base 16").contains("decToBin"));
}

// Covers both ends of the runner: empty and oversized input is refused, and so is a result that
// grew too large. The empty check holds even for `uuid`, which makes a fresh value on each run.
TEST_F(TextRecipeTest, TheRunnerChecksTheLimitsAroundEveryRecipe) {
    EXPECT_EQ(run("uuid", ""), QStringLiteral("<error> ") + errorMessage(TextActionError::empty));
    // The letter is one byte in UTF-8, so the number of characters equals the number of bytes that
    // the limit counts.
    const QString atLimit(TextActionLimits::input, u'a');
    EXPECT_EQ(run("plain", atLimit), atLimit);
    EXPECT_EQ(run("plain", atLimit + u'a'), QStringLiteral("<error> ") + errorMessage(TextActionError::tooLarge));
    // A result of exactly 1,048,576 bytes comes back; one byte more is refused.
    const TextRecipe wide{"wide", "Wide", "x", TextRecipeGroup::format, {}, [](const QString& t) -> TextRecipeResult {
                              return t.repeated(8);
                          }};
    // 1,048,576 / 8 = 131,072 letters, and eight copies of them fill the output limit exactly.
    EXPECT_TRUE(TextActions::checkInput(wide, QString(TextActionLimits::output / 8, u'a')).has_value());
    // One more letter gives 131,073 x 8 = 1,048,584 bytes. The input itself is still far below its
    // own limit, so the refusal can only come from the check of the result.
    const auto over = TextActions::checkInput(wide, QString(TextActionLimits::output / 8, u'a') + u'a');
    // This has to stop the test on failure, since reading `error()` from a result that holds a
    // value is undefined.
    ASSERT_FALSE(over.has_value());
    EXPECT_EQ(failureMessage(over.error()), errorMessage(TextActionError::outputTooLarge));
    // "/w==" is well-formed Base64 for the single byte 0xFF, which isn't valid UTF-8. The recipe
    // answers with the same sentence as for malformed Base64.
    EXPECT_EQ(run("unbase64", "/w=="), QStringLiteral("<error> This isn't Base64 text."));
}

// One row of the conversion table. `expected` is compared with the string from `run`, so a row
// that should fail spells out "<error> " and the full sentence.
struct Case {
    const char* id;
    QString input;
    QString expected;
};

// Takes the locale set-up from `TextRecipeTest` and adds only the parameter. `WithParamInterface`
// is used because `TestWithParam` would bring in a second `::testing::Test` base.
class TextRecipeConversionTest : public TextRecipeTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TextRecipeConversionTest, GivesTheExpectedText) {
    const Case& c = GetParam();
    // Compared as `std::string`, which the test framework prints as readable text when a row
    // fails. The id is added because the row's number alone doesn't name the recipe.
    EXPECT_EQ(run(c.id, c.input).toStdString(), c.expected.toStdString()) << c.id;
}

const QString kQuoteOpen = QStringLiteral("\u201C");
const QString kQuoteClose = QStringLiteral("\u201D");

// Several rows sit on a boundary. -9223372036854775808 is the smallest 64-bit integer and
// converts, while 9223372036854775808 is one above the largest and is refused. `sum` reads "1
// 234,5" as 1234.5, so adding -2 gives 1232.5 and an average of 616.25; "1e5" counts as the two
// numbers 1 and 5. `commaSplit` drops the empty piece of "a,,b" but keeps the blank one of "a, ,b"
// as an empty line. `urlDecode` returns "a+%ff" untouched, plus sign included, because the byte
// 0xFF isn't text.
INSTANTIATE_TEST_SUITE_P(
    Recipes, TextRecipeConversionTest,
    ::testing::Values(
        Case{"upper", "stra\u00DFe", "STRASSE"}, Case{"swap", "aB1\u00DF", "Ab1SS"},
        Case{"deburr", "Cr\u00E8me br\u00FBl\u00E9e", "Creme brulee"},
        Case{"deburr", "ma\u0301s \U0001F600\u00E9 \uD55C\uAD6D \u00C5ngstr\u00F6m", "mas \U0001F600e \uD55C\uAD6D Angstrom"},
        Case{"title", "the lord of the rings", "The Lord of the Rings"},
        Case{"title", "a tale of  two cities", "A Tale of  Two Cities"}, Case{"title", "NASA iPhone news", "NASA iPhone News"},
        Case{"sentence", "HELLO THERE. HOW ARE YOU?", "Hello there. How are you?"}, Case{"sentence", "1st", "1St"},
        Case{"snake", "fooBar baz-qux", "foo_bar_baz_qux"}, Case{"camel", "fooBar baz-qux", "fooBarBazQux"},
        Case{"constant", "XMLParser v2Beta", "XMLPARSER_V2_BETA"}, Case{"kebab", "?!", ""},
        Case{"trim", " a \t\n b ", "a\nb"}, Case{"emptyLines", "a\n \t\n  x  ", "a\n  x  "},
        Case{"straightQuotes", "\u201Chi\u201D \u2018yo\u2019", "\"hi\" 'yo'"},
        Case{"smartQuotes", "\"a\" (\"b\") it's", "\u201Ca\u201D (\u201Cb\u201D) it\u2019s"},
        Case{"hidden", "a\u200Bb\u00ADc", "abc"},
        Case{"pdfLines", "an exam-\nple of\n1980-\n1990\n\n\n\nnext", "an example of 1980- 1990\n\nnext"},
        Case{"stripHTML", "<>x <p\nclass=\"x\">&amp;lt;</p> a < b", "<>x &lt; a < b"},
        Case{"emoji", "#1\u2122 \u263A\U0001F600!", "#1\u2122 !"},
        Case{"sortAZ", "item10\nitem9\nB\na", "a\nB\nitem9\nitem10"}, Case{"sortZA", "a\nc\nb", "c\nb\na"},
        Case{"sortLength", "bb\na\nab", "a\nab\nbb"}, Case{"reverseLines", "a\r\nb\rc", "c\nb\na"},
        Case{"reverseLines", "a\nb\n", "\nb\na"}, Case{"number", "a\n", "1. a\n2. "},
        Case{"bullets", "a\n\n \nb", "\u2022 a\n\n\u2022  \n\u2022 b"}, Case{"quote", "a\n", "> a\n> "},
        Case{"commaJoin", " a \n\n b", "a, b"}, Case{"commaSplit", "a,,b", "a\nb"}, Case{"commaSplit", "a, ,b", "a\n\nb"},
        Case{"reverseText", "ae\u0301\U0001F44D\U0001F3FD", "\U0001F44D\U0001F3FDe\u0301a"},
        Case{"base64", "hi\u00E9", "aGnDqQ=="}, Case{"unbase64", "aGk", "hi"}, Case{"unbase64", "w6k-w7w_", "\u00E9>\u00FC?"},
        Case{"urlEncode", "a b&\u00E9=1/", "a%20b%26\u00E9%3D1%2F"}, Case{"urlDecode", "a+b%20c", "a b c"},
        Case{"urlDecode", "50%", "50%"}, Case{"urlDecode", "a+%ff", "a+%ff"},
        Case{"htmlEncode", "a<b & 'c'", "a&lt;b &amp; &#39;c&#39;"},
        Case{"htmlDecode", "&amp;lt; &#x1F600; &#xD800; &nope; &verylongname; & &copy;",
             "&lt; \U0001F600 &#xD800; &nope; &verylongname; & \u00A9"},
        Case{"jsonEscape", "say \"a/b\"\n\t\u0001", "say \\\"a/b\\\"\\n\\t\\u0001"},
        Case{"jsonUnescape", "a\\tb\\u00e9\n\\\"", "a\tb\u00E9\n\""},
        Case{"jsonUnescape", "a\\q", "<error> This has a broken escape, like a lone \\."},
        Case{"jsonUnescape", "end\\", "<error> This has a broken escape, like a lone \\."},
        Case{"hexEncode", "\u00E9", "c3 a9"}, Case{"hexDecode", "0x48 0x69", "Hi"}, Case{"hexDecode", "48:69", "Hi"},
        Case{"hexDecode", "486", "<error> Hex needs pairs of 0\u20139 and a\u2013f."},
        Case{"hexDecode", "ff", "<error> These bytes aren't text."}, Case{"rot13", "Hello \u00E9 42", "Uryyb \u00E9 42"},
        Case{"defang", "http://a.b version 1.2", "hxxp://a[.]b version 1[.]2"},
        Case{"jsonPretty", "{\"b\":[1,{}],\"a\":\"x/y\"}", "{\n  \"b\" : [\n    1,\n    {}\n  ],\n  \"a\" : \"x/y\"\n}"},
        Case{"jsonMinify", "[12345678901234567890, -9223372036854775808, 0.1]", "[12345678901234567890,-9223372036854775808,0.1]"},
        Case{"jsonMinify", "{ \"a\" : [ 1, 2.5 ] }", "{\"a\":[1,2.5]}"}, Case{"jsonMinify", " \"a/b\" ", "\"a/b\""},
        Case{"jsonSort", "{\"b\":{\"d\":1,\"c\":2},\"a\":0}", "{\n  \"a\" : 0,\n  \"b\" : {\n    \"c\" : 2,\n    \"d\" : 1\n  }\n}"},
        Case{"jsonPretty", "{oops", "<error> This isn't valid JSON."},
        Case{"xmlPretty", "<a><b>x</b><c/></a>", "<a>\n  <b>x</b>\n  <c/>\n</a>"},
        Case{"xmlPretty", "<a><b></a>", "<error> This isn't valid XML."},
        Case{"csvToJSON", "a;b\n\"1;2\";\"say \"\"hi\"\"\"", "[\n  {\n    \"a\" : \"1;2\",\n    \"b\" : \"say \\\"hi\\\"\"\n  }\n]"},
        Case{"csvToJSON", "a,b;c\nx", "[\n  {\n    \"a\" : \"x\",\n    \"b;c\" : \"\"\n  }\n]"},
        Case{"csvToJSON", "a,b", "[]"}, Case{"csvToJSON", "a", "<error> A table needs a header row and at least one row."},
        Case{"jsonToCSV", "[{\"b\":1,\"a\":\"x,y\"},{\"c\":null}]", "a,b,c\n\"x,y\",1,\n,,"},
        Case{"jsonToCSV", "[]", "<error> CSV needs a JSON list of objects, like [{\"name\": \"A\"}]."},
        Case{"queryToJSON", "https://x.org/p?a=1&a=2&b#c=3", "{\n  \"a\" : [\n    \"1\",\n    \"2\"\n  ],\n  \"b\" : \"\"\n}"},
        Case{"queryToJSON", "https://x.org/?", "<error> There are no link parameters here."},
        Case{"jwt", "a", "<error> A JWT has three parts separated by dots."},
        Case{"jwt", "e30.eyJ4IjoxfQ", "Header\n{}\n\nClaims\n{\n  \"x\" : 1\n}\n\n(The signature isn't checked.)"},
        Case{"jwt", "e30.bm9wZQ.sig", "<error> This isn't a readable JWT."},
        Case{"sum", "1 234,5 and -2", "Sum: 1,232.5\nCount: 2\nAverage: 616.25\nSmallest: -2\nLargest: 1,234.5"},
        Case{"sum", "1e5", "Sum: 6\nCount: 2\nAverage: 3\nSmallest: 1\nLargest: 5"},
        Case{"sum", "none", "<error> There are no numbers here."},
        Case{"timestampToDate", " \n\t\n", ""},
        Case{"timestampToDate", "soon", "<error> " + kQuoteOpen + "soon" + "\u201D isn't a timestamp."},
        Case{"dateToTimestamp", "2026-09-28T18:30:00+02:00", "1790613000"},
        Case{"dateToTimestamp", "whenever", "<error> No date found. Try something like 2026-09-28 18:30."},
        Case{"decToHex", "255, 16\n-31", "0xFF\n0x10\n0x-1F"}, Case{"hexToDec", "0xff 0XFF FF", "255\n255\n255"},
        Case{"decToHex", "0x10", "<error> " + kQuoteOpen + "0x10" + kQuoteClose + " isn't a whole number."},
        Case{"decToHex", "9223372036854775808",
             "<error> " + kQuoteOpen + "9223372036854775808" + kQuoteClose + " isn't a whole number."},
        Case{"hexToDec", "0xfg", "<error> " + kQuoteOpen + "0xfg" + kQuoteClose + " isn't a hex number."},
        Case{"decToBin", "-5", "-101"}, Case{"decToHex", "-9223372036854775808", "0x-8000000000000000"}, Case{"decToBin", " , ", "<error> There's no number here."},
        Case{"count", "One two. Three!\n", "Characters: 16\nWithout spaces: 13\nWords: 3\nSentences: 2\nLines: 2\nReading time: about 1 min"},
        Case{"sha256", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        Case{"md5", "abc", "900150983cd24fb0d6963f7d28e17f72"}));

// The result ends in the UTC instant after a middle dot. Only that end is compared with a fixed
// text; the part before it is left open, which keeps the test independent of the machine's time
// zone.
TEST_F(TextRecipeTest, TimestampsInSecondsAndMillisecondsAreTheSameInstant) {
    const QString seconds = run("timestampToDate", "1700000000");
    EXPECT_TRUE(seconds.endsWith(QStringLiteral(" \u00B7 2023-11-14T22:13:20Z"))) << seconds.toStdString();
    // Thirteen digits are read as milliseconds. The whole string must equal the one for ten
    // digits, including the part that isn't spelt out above.
    EXPECT_EQ(run("timestampToDate", "1700000000000"), seconds);
    // 17e8 is 1,700,000,000, so exponent notation is accepted. `section` returns what follows the
    // first middle dot, hence the leading space.
    EXPECT_EQ(run("timestampToDate", "17e8").section(u'\u00B7', 1), QStringLiteral(" 2023-11-14T22:13:20Z"));
    // Eleven digits still count as seconds, which leads to the year 5138. Read as milliseconds,
    // the same number would be a day in 1973.
    EXPECT_TRUE(run("timestampToDate", "99999999999").endsWith(QStringLiteral("5138-11-16T09:46:39Z")));
    // A number too large for a date must end in an error sentence and not in a wrapped or
    // meaningless date.
    EXPECT_TRUE(run("timestampToDate", "1e300").startsWith(QStringLiteral("<error>")));
}

// Random output can't be listed in the table, so this tests properties that hold for each outcome.
TEST_F(TextRecipeTest, RandomRecipesGiveFreshValuesAndKeepEveryLine) {
    const QString first = run("uuid", "x");
    // 32 hexadecimal digits and four hyphens, without braces.
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(first, first.toUpper());
    EXPECT_NE(run("uuid", "x"), first);
    // The input ends in a line break, so it splits into five pieces, the last of them empty. That
    // empty line has to survive the shuffle too.
    QStringList shuffled = run("shuffle", "a\nb\nc\nd\n").split(u'\n');
    // Sorting removes the random order before the comparison and moves the empty line to the
    // front, so the test can't fail by chance.
    shuffled.sort();
    EXPECT_EQ(shuffled, (QStringList{"", "a", "b", "c", "d"}));
}

// The expected text stops after "Nov 1" on purpose: 1700000000 is 14 November, 22:13 UTC, which is
// already the 15th in time zones further east, and both days start with a 1. An expiry that isn't
// a number adds no such line.
TEST_F(TextRecipeTest, AJwtWithANumericExpiryNamesTheDate) {
    // {"alg":"none"} . {"exp":1700000000}
    EXPECT_TRUE(run("jwt", "eyJhbGciOiJub25lIn0.eyJleHAiOjE3MDAwMDAwMDB9.").contains(QStringLiteral("\n\nExpires Nov 1")));
    // {"exp":"soon"}
    EXPECT_FALSE(run("jwt", "e30.eyJleHAiOiJzb29uIn0.x").contains(QStringLiteral("Expires")));
}

// Input within the size limit can still be costly to parse. Each text here must come back with an
// error or a harmless result, without exhausting the stack or memory.
TEST_F(TextRecipeTest, HostileStructuredTextFailsWithTheRecipesSentence) {
    // 131,072 opening and as many closing brackets make 262,144 bytes, exactly the input limit.
    // The size check lets the text through, so it is the JSON reading that has to refuse the
    // depth.
    const QString deep = QString(131072, u'[') + QString(131072, u']');
    EXPECT_EQ(run("jsonPretty", deep), QStringLiteral("<error> This isn't valid JSON."));
    // Only the marker is compared, which leaves open which of its sentences the recipe gives for
    // this text.
    EXPECT_EQ(run("jsonToCSV", deep).left(7), QStringLiteral("<error>"));
    // Detection looks at the same text on its own path, so it has to cope with the depth as well.
    EXPECT_FALSE(detectedTransforms(deep).contains(QStringLiteral("jsonPretty")));
    // An external entity is never read: the file's text cannot reach the result.
    const QString external = QStringLiteral("<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/hostname\">]><a>&x;</a>");
    const QString formatted = run("xmlPretty", external);
    // The machine's real host name is the probe. Where the file can't be opened, the comparison is
    // skipped and only the formatting call above has run.
    QFile hostname(QStringLiteral("/etc/hostname"));
    if (hostname.open(QIODevice::ReadOnly)) {
        const QString name = QString::fromUtf8(hostname.readAll()).trimmed();
        // Each string contains the empty string, so an empty name would make the expectation below
        // fail for no reason.
        if (!name.isEmpty()) {
            EXPECT_FALSE(formatted.contains(name)) << formatted.toStdString();
        }
    }
    // Builds nested entities in which each level names the one below ten times. With `l0` as "ha",
    // `l9` would expand to 10^9 copies, about two billion characters, from a very short input.
    QString laughs = QStringLiteral("<!DOCTYPE l [<!ENTITY l0 \"ha\">");
    // The inner `arg` finishes the reference text first: for i = 1 it is "&l0;" ten times, which
    // then becomes the value of `l1`.
    for (int i = 1; i <= 9; ++i)
        laughs += QStringLiteral("<!ENTITY l%1 \"%2\">").arg(i).arg(QStringLiteral("&l%1;").arg(i - 1).repeated(10));
    laughs += QStringLiteral("]><l>&l9;</l>");
    EXPECT_EQ(run("xmlPretty", laughs), QStringLiteral("<error> This isn't valid XML."));
}

// `ids` lists the suggested recipes in the order in which they must be offered. An empty list
// means that nothing fits.
struct Suggestion {
    QString text;
    QStringList ids;
};

// Stands on its own and not on `TextRecipeTest`, so these rows run without the US English locale
// being set.
class RecipeSuggestionTest : public ::testing::TestWithParam<Suggestion> {};

// Joining the ids with commas compares content and order in one step and prints both lists in full
// when a row fails.
TEST_P(RecipeSuggestionTest, NamesTheRecipesThatFit) {
    EXPECT_EQ(detectedTransforms(GetParam().text).join(u',').toStdString(), GetParam().ids.join(u',').toStdString())
        << GetParam().text.toStdString();
}

// Neighbouring rows differ by one property to show what tips a suggestion. JSON on one line is
// offered `jsonPretty`, JSON already spread over lines `jsonMinify`. A third row with three cells
// instead of two takes `csvToJSON` away. "0x1F" is taken for hex, a bare "1F" isn't. The last text
// fits many recipes at once and yields six ids; `hidden` isn't among them although the text holds
// a zero-width space.
INSTANTIATE_TEST_SUITE_P(
    Texts, RecipeSuggestionTest,
    ::testing::Values(
        Suggestion{" \n ", {}}, Suggestion{"{\"a\":1}", {"jsonPretty", "jsonSort", "jsonToCSV"}},
        Suggestion{"{\n\"a\":1\n}", {"jsonMinify", "jsonSort", "jsonToCSV", "sortAZ"}}, Suggestion{"{nope", {}},
        Suggestion{"eyJhbGciOiJub25lIn0.eyJ4IjoxfQ.c2ln", {"jwt", "snake", "camel", "kebab"}},
        Suggestion{"1700000000", {"timestampToDate", "decToHex", "decToBin"}}, Suggestion{"12345678901234", {}},
        Suggestion{"0x1F", {"hexToDec"}}, Suggestion{"1F", {}},
        Suggestion{"-42", {"decToHex", "decToBin", "snake", "camel", "kebab"}},
        Suggestion{"http://x.org/?a=1%20", {"urlDecode", "queryToJSON"}},
        Suggestion{"a,b\n1,2\n3,4", {"csvToJSON", "sortAZ"}}, Suggestion{"a,b\n1,2\n3,4,5", {"sortAZ"}},
        Suggestion{"a\nb\na", {"dedupe", "sortAZ"}}, Suggestion{"a\na", {}},
        Suggestion{"fooBar", {"snake", "camel", "kebab"}}, Suggestion{"foo bar", {}},
        Suggestion{"HELLO WORLD", {"sentence", "title"}}, Suggestion{"ABC", {}},
        Suggestion{"<p>Tom &amp; Jerry</p>", {"xmlPretty", "stripHTML", "htmlDecode"}},
        Suggestion{"one-\ntwo \u201Cx\u201D a\u200Bb", {"pdfLines", "straightQuotes", "hidden"}},
        Suggestion{"<a>%41&lt;\na\na\n\u200B</a>", {"xmlPretty", "stripHTML", "htmlDecode", "urlDecode", "dedupe", "sortAZ"}}));

// Both texts are runs of the same letter and differ by one byte in length, so only the limit can
// explain why one gets suggestions and the other none.
TEST(RecipeSuggestionLimitTest, ATextOverTheInputLimitGetsNoSuggestion) {
    EXPECT_TRUE(detectedTransforms(QString(TextActionLimits::input + 1, u'A')).isEmpty());
    EXPECT_FALSE(detectedTransforms(QString(TextActionLimits::input, u'A')).isEmpty());
}

} // namespace
} // namespace talvorn
