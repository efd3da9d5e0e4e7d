/*
 * Holds the fixed table of one-step text conversions, runs one of them within byte limits, and
 * suggests which ones fit a given text. The table is built on first use and then shared by lookup
 * and by everything that walks it; its rows mostly wrap functions from the textrecipe namespace or
 * a TextTransform. checkInput guards the size before and after a run and folds limit errors and
 * the recipe's own errors into one variant, which failureMessage turns into a sentence.
 * detectedTransforms and defaultPinnedIDs name recipes by plain string ids that must match the
 * table, so an id renamed there has to be renamed in both.
 */
#include "TALVORN/launcher/textactions/TextRecipe.h"

#include "TALVORN/launcher/textactions/TextRecipeConversions.h"
#include "TALVORN/launcher/textactions/TextTransform.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <array>
#include <unicode/uchar.h>

namespace talvorn {

namespace {

// Has to list every enumerator: textRecipeGroupFromRawValue searches only this array, so a group
// left out could be written by its raw value but not read back.
constexpr std::array kGroups{TextRecipeGroup::smart,  TextRecipeGroup::casing, TextRecipeGroup::clean,
                             TextRecipeGroup::lines,  TextRecipeGroup::encode, TextRecipeGroup::format,
                             TextRecipeGroup::numbers, TextRecipeGroup::hash};

// `raw` is the stored key and `title` the shown text. A title may change freely, while a changed
// `raw` makes values stored earlier unreadable.
struct GroupName {
    const char16_t* raw;
    const char16_t* title;
};
// Indexed by the enum's integer value, so the rows must stay in the order of the enumerators; a
// group inserted in the middle of the enum needs its row at the same place. No row of the
// catalogue belongs to `smart`.
constexpr std::array<GroupName, 8> kGroupNames{{{u"smart", u"Suggested"},
                                                {u"casing", u"Case"},
                                                {u"clean", u"Clean up"},
                                                {u"lines", u"Lines"},
                                                {u"encode", u"Encode"},
                                                {u"format", u"Format"},
                                                {u"numbers", u"Numbers & dates"},
                                                {u"hash", u"Hash"}}};

using Run = std::function<TextRecipeResult(const QString&)>;

// Adapts a TextTransform to the signature of a recipe. Its error is turned into a sentence here
// because a recipe can only return a TextRecipeError.
Run transform(TextTransform kind) {
    return [kind](const QString& text) -> TextRecipeResult {
        auto result = apply(kind, text);
        if (!result)
            return std::unexpected(TextRecipeError{errorMessage(result.error())});
        return *result;
    };
}

// The five programmer styles share one splitter and differ only in the joining: "fooBar baz"
// splits into foo, Bar and baz, and snake style gives "foo_bar_baz".
Run words(textrecipe::WordCase style) {
    return [style](const QString& text) -> TextRecipeResult {
        return textrecipe::joinWords(textrecipe::splitWords(text), style);
    };
}

// The algorithm is captured by value, since the returned function is kept in the catalogue long
// after this call ends.
Run hashed(QCryptographicHash::Algorithm algorithm) {
    return [algorithm](const QString& text) { return textrecipe::digest(text, algorithm); };
}

// Ids must be unique: lookup returns the first match, so a second row with the same id could never
// be reached by it.
std::vector<TextRecipe> buildCatalogue() {
    namespace r = textrecipe;
    using G = TextRecipeGroup;
    const QString code = u"chevron.left.forwardslash.chevron.right"_qs;
    const auto row = [](const char16_t* id, const char16_t* title, const QString& symbol, G group,
                        QStringList keywords, Run run) {
        return TextRecipe{QString::fromUtf16(id), QString::fromUtf16(title), symbol, group, std::move(keywords),
                          std::move(run)};
    };
    // Captures by value, which copies the string behind `p`; a reference would dangle once the row
    // is stored. `numbered` puts the line number in front of `p`, so ". " gives "1. ".
    const auto prefix = [](const QString& p, bool numbered, bool skipEmpty) -> Run {
        return [=](const QString& text) { return r::prefixLines(text, p, numbered, skipEmpty); };
    };
    // The arguments are the source base, then the target base: base(16, 10) reads hex and writes
    // decimal.
    const auto base = [](int from, int to) -> Run {
        return [=](const QString& text) { return r::convertBase(text, from, to); };
    };
    // The arguments are pretty, then sorted. Minifying is json(false, false), and sorting keys
    // also pretty-prints through json(true, true).
    const auto json = [](bool pretty, bool sorted) -> Run {
        return [=](const QString& text) { return r::reformatJSON(text, pretty, sorted); };
    };
    const auto sorted = [](bool ascending) -> Run {
        return [=](const QString& text) { return r::sortAlphabetically(text, ascending); };
    };
    const auto cased = [](bool upper) -> Run { return [=](const QString& text) { return r::mapCase(text, upper); }; };
    return {
        row(u"upper", u"UPPERCASE", u"textformat.size.larger"_qs, G::casing, {u"caps"_qs}, cased(true)),
        row(u"lower", u"lowercase", u"textformat.size.smaller"_qs, G::casing, {}, cased(false)),
        row(u"title", u"Title Case", u"textformat"_qs, G::casing, {u"headline"_qs, u"capitalize"_qs}, r::titleCase),
        row(u"sentence", u"Sentence case", u"text.append"_qs, G::casing, {}, r::sentenceCase),
        row(u"camel", u"camelCase", code, G::casing, {u"code"_qs, u"variable"_qs}, words(r::WordCase::camel)),
        row(u"pascal", u"PascalCase", code, G::casing, {u"code"_qs, u"type"_qs}, words(r::WordCase::pascal)),
        row(u"snake", u"snake_case", code, G::casing, {u"code"_qs, u"underscore"_qs}, words(r::WordCase::snake)),
        row(u"kebab", u"kebab-case", code, G::casing, {u"slug"_qs, u"url"_qs, u"dash"_qs}, words(r::WordCase::kebab)),
        row(u"constant", u"CONSTANT_CASE", code, G::casing, {u"code"_qs, u"env"_qs}, words(r::WordCase::constant)),
        row(u"swap", u"sWAP cASE", u"arrow.up.arrow.down"_qs, G::casing, {u"invert"_qs}, r::swapCase),
        row(u"deburr", u"Remove accents", u"character"_qs, G::casing,
            {u"diacritics"_qs, u"ascii"_qs, u"h\u00E1\u010Dek"_qs, u"\u010D\u00E1rka"_qs}, r::deburr),

        row(u"plain", u"Remove formatting", u"textformat"_qs, G::clean, {u"plain"_qs, u"style"_qs},
            [](const QString& text) -> TextRecipeResult { return text; }),
        row(u"trimSpaces", u"Tidy spaces", u"text.justify"_qs, G::clean, {u"whitespace"_qs, u"trim"_qs},
            transform(TextTransform::cleanWhitespace)),
        row(u"trim", u"Trim ends of lines", u"text.alignleft"_qs, G::clean, {u"whitespace"_qs}, r::trimLines),
        row(u"emptyLines", u"Remove empty lines", u"line.3.horizontal.decrease"_qs, G::clean, {u"blank"_qs},
            r::removeEmptyLines),
        row(u"oneLine", u"One line", u"arrow.right.to.line"_qs, G::clean, {u"join"_qs, u"line breaks"_qs},
            transform(TextTransform::joinLines)),
        row(u"pdfLines", u"Join lines from a PDF", u"doc.plaintext"_qs, G::clean, {u"paragraph"_qs, u"hyphen"_qs},
            r::joinPDFLines),
        row(u"straightQuotes", u"Straight quotes", u"quote.opening"_qs, G::clean, {u"smart"_qs, u"code"_qs},
            r::straightQuotes),
        row(u"smartQuotes", u"Curly quotes", u"quote.closing"_qs, G::clean, {u"smart"_qs, u"typography"_qs},
            r::curlyQuotes),
        row(u"hidden", u"Remove hidden characters", u"eye.slash"_qs, G::clean, {u"zero width"_qs, u"invisible"_qs},
            r::removeHidden),
        row(u"stripHTML", u"Remove HTML tags", code, G::clean, {u"web"_qs, u"markup"_qs}, r::stripHTML),
        row(u"emoji", u"Remove emoji", u"face.smiling"_qs, G::clean, {}, r::removeEmoji),

        row(u"sortAZ", u"Sort A \u2192 Z", u"arrow.up.arrow.down"_qs, G::lines, {u"alphabetical"_qs, u"order"_qs},
            sorted(true)),
        row(u"sortZA", u"Sort Z \u2192 A", u"arrow.up.arrow.down"_qs, G::lines, {u"reverse"_qs, u"order"_qs},
            sorted(false)),
        row(u"sortLength", u"Sort by length", u"text.line.first.and.arrowtriangle.forward"_qs, G::lines, {},
            r::sortByLength),
        row(u"reverseLines", u"Reverse lines", u"arrow.uturn.down"_qs, G::lines, {u"flip"_qs}, r::reverseLines),
        row(u"shuffle", u"Shuffle lines", u"shuffle"_qs, G::lines, {u"random"_qs}, r::shuffleLines),
        row(u"dedupe", u"Remove repeats", u"line.3.horizontal.decrease"_qs, G::lines,
            {u"duplicate"_qs, u"unique"_qs}, transform(TextTransform::uniqueLines)),
        row(u"number", u"Number lines", u"list.number"_qs, G::lines, {u"numbered"_qs, u"list"_qs},
            prefix(u". "_qs, true, false)),
        row(u"bullets", u"Bullet list", u"list.bullet"_qs, G::lines, {u"points"_qs}, prefix(u"\u2022 "_qs, false, true)),
        row(u"quote", u"Quote lines", u"text.quote"_qs, G::lines, {u"reply"_qs, u"markdown"_qs, u">"_qs},
            prefix(u"> "_qs, false, false)),
        row(u"commaJoin", u"Lines to a comma list", u"text.word.spacing"_qs, G::lines, {u"csv"_qs, u"join"_qs},
            r::commaJoin),
        row(u"commaSplit", u"Comma list to lines", u"list.dash"_qs, G::lines, {u"split"_qs, u"csv"_qs}, r::commaSplit),
        row(u"reverseText", u"Reverse text", u"arrow.left.arrow.right"_qs, G::lines, {u"backwards"_qs},
            r::reverseText),

        row(u"base64", u"Base64 encode", u"lock"_qs, G::encode, {}, r::base64),
        row(u"unbase64", u"Base64 decode", u"lock.open"_qs, G::encode, {}, r::unbase64),
        row(u"urlEncode", u"URL encode", u"link"_qs, G::encode, {u"percent"_qs, u"escape"_qs}, r::urlEncode),
        row(u"urlDecode", u"URL decode", u"link"_qs, G::encode, {u"percent"_qs, u"unescape"_qs}, r::urlDecode),
        row(u"htmlEncode", u"HTML entities encode", code, G::encode, {u"escape"_qs, u"&amp;"_qs}, r::htmlEncode),
        row(u"htmlDecode", u"HTML entities decode", code, G::encode, {u"unescape"_qs, u"&amp;"_qs},
            [](const QString& text) -> TextRecipeResult { return textrecipe::decodeEntities(text); }),
        row(u"jsonEscape", u"Escape for JSON or code", u"curlybraces"_qs, G::encode, {u"string"_qs, u"quote"_qs},
            r::jsonEscape),
        row(u"jsonUnescape", u"Unescape \\n and \\\"", u"curlybraces"_qs, G::encode, {u"string"_qs}, r::unescapeJSON),
        row(u"hexEncode", u"Text to hex", u"number"_qs, G::encode, {u"bytes"_qs}, r::hexEncode),
        row(u"hexDecode", u"Hex to text", u"number"_qs, G::encode, {u"bytes"_qs}, r::decodeHex),
        row(u"rot13", u"ROT13", u"arrow.triangle.2.circlepath"_qs, G::encode, {u"spoiler"_qs}, r::rot13),
        row(u"defang", u"Defang links", u"shield"_qs, G::encode, {u"safe"_qs, u"security"_qs, u"hxxp"_qs}, r::defang),

        row(u"jsonPretty", u"Format JSON", u"curlybraces.square"_qs, G::format, {u"pretty"_qs, u"indent"_qs},
            json(true, false)),
        row(u"jsonMinify", u"Minify JSON", u"curlybraces.square"_qs, G::format, {u"compact"_qs}, json(false, false)),
        row(u"jsonSort", u"Sort JSON keys", u"curlybraces.square"_qs, G::format, {}, json(true, true)),
        row(u"xmlPretty", u"Format XML", code, G::format, {u"html"_qs, u"plist"_qs, u"indent"_qs}, r::xmlPretty),
        row(u"csvToJSON", u"CSV to JSON", u"tablecells"_qs, G::format, {u"table"_qs, u"spreadsheet"_qs}, r::csvToJSON),
        row(u"jsonToCSV", u"JSON to CSV", u"tablecells"_qs, G::format, {u"table"_qs, u"spreadsheet"_qs}, r::jsonToCSV),
        row(u"queryToJSON", u"Link query to JSON", u"link"_qs, G::format, {u"url"_qs, u"parameters"_qs},
            r::queryToJSON),
        row(u"jwt", u"Read a JWT", u"key"_qs, G::format, {u"token"_qs, u"decode"_qs}, r::readJWT),

        row(u"sum", u"Add up numbers", u"sum"_qs, G::numbers, {u"total"_qs, u"count"_qs}, r::sumNumbers),
        row(u"timestampToDate", u"Timestamp to date", u"calendar"_qs, G::numbers,
            {u"unix"_qs, u"epoch"_qs, u"time"_qs}, r::timestampsToDates),
        row(u"dateToTimestamp", u"Date to timestamp", u"clock"_qs, G::numbers, {u"unix"_qs, u"epoch"_qs, u"time"_qs},
            r::dateToTimestamp),
        row(u"decToHex", u"Number to hex", u"number"_qs, G::numbers, {u"decimal"_qs, u"base 16"_qs}, base(10, 16)),
        row(u"hexToDec", u"Hex to number", u"number"_qs, G::numbers, {u"decimal"_qs, u"base 16"_qs}, base(16, 10)),
        row(u"decToBin", u"Number to binary", u"number"_qs, G::numbers, {u"base 2"_qs, u"bits"_qs}, base(10, 2)),
        row(u"count", u"Count words and more", u"chart.bar.doc.horizontal"_qs, G::numbers,
            {u"characters"_qs, u"reading time"_qs, u"statistics"_qs}, r::countText),
        row(u"uuid", u"New UUID", u"number.square"_qs, G::numbers, {u"guid"_qs, u"id"_qs, u"generate"_qs}, r::newUUID),

        row(u"sha256", u"SHA-256", u"number.circle"_qs, G::hash, {u"checksum"_qs, u"hash"_qs},
            hashed(QCryptographicHash::Sha256)),
        row(u"sha1", u"SHA-1", u"number.circle"_qs, G::hash, {u"checksum"_qs, u"hash"_qs},
            hashed(QCryptographicHash::Sha1)),
        row(u"sha512", u"SHA-512", u"number.circle"_qs, G::hash, {u"checksum"_qs, u"hash"_qs},
            hashed(QCryptographicHash::Sha512)),
        row(u"md5", u"MD5", u"number.circle"_qs, G::hash, {u"checksum"_qs, u"hash"_qs}, hashed(QCryptographicHash::Md5)),
    };
}

} // namespace

// The span points into a constant with static lifetime, so callers may keep it.
std::span<const TextRecipeGroup> allTextRecipeGroups() { return kGroups; }

// Requires one of the eight enumerators; a number cast from elsewhere would index past the table.
// Text from storage should come in through textRecipeGroupFromRawValue instead.
QString rawValue(TextRecipeGroup group) {
    return QString::fromUtf16(kGroupNames[static_cast<size_t>(group)].raw);
}

// Compares exactly, including case, so "Lines" is not recognised while "lines" is. An unknown or
// empty name gives nullopt, and the caller chooses the fallback.
std::optional<TextRecipeGroup> textRecipeGroupFromRawValue(const QString& raw) {
    for (const TextRecipeGroup group : kGroups)
        if (rawValue(group) == raw)
            return group;
    return std::nullopt;
}

QString title(TextRecipeGroup group) { return QString::fromUtf16(kGroupNames[static_cast<size_t>(group)].title); }

// The vector is constant after construction and lives until the program exits, which is what keeps
// the pointers handed out by lookup valid.
const std::vector<TextRecipe>& TextRecipe::all() {
    static const std::vector<TextRecipe> catalogue = buildCatalogue();
    return catalogue;
}

// A linear scan over the catalogue. An unknown id, for instance one stored before a recipe was
// renamed, gives null and must be handled by the caller.
const TextRecipe* TextRecipe::lookup(const QString& id) {
    for (const TextRecipe& recipe : all())
        if (recipe.id == id)
            return &recipe;
    return nullptr;
}

const QStringList& TextRecipe::defaultPinnedIDs() {
    static const QStringList ids{u"plain"_qs,    u"trimSpaces"_qs, u"oneLine"_qs, u"title"_qs,
                                 u"sentence"_qs, u"sortAZ"_qs,     u"dedupe"_qs,  u"straightQuotes"_qs};
    return ids;
}

// The order of the pieces does not matter: "json sort" finds "Sort JSON keys". A query that is
// empty or holds only spaces matches every recipe, so an empty search field shows the full list.
bool TextRecipe::matches(const QString& query) const {
    const QStringList pieces = query.toLower().split(u' ', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return true;
    // The function needs its namespace because the member `title` hides it here. Fields are joined
    // with a space and pieces contain none, so a piece cannot match across the end of one field
    // and the start of the next.
    const QString haystack = (QStringList{title, talvorn::title(group)} + keywords).join(u' ').toLower();
    return std::all_of(pieces.begin(), pieces.end(), [&](const QString& piece) { return haystack.contains(piece); });
}

// The variant has just these two alternatives, so once the first is ruled out std::get cannot
// throw.
QString failureMessage(const TextRecipeFailure& failure) {
    if (const auto* limit = std::get_if<TextActionError>(&failure))
        return errorMessage(*limit);
    return std::get<TextRecipeError>(failure).reason;
}

// The checks go from cheap to costly, and the recipe runs only on a text that passed both input
// checks. Its own error goes through unchanged, so a caller can tell a limit from a failed
// conversion by the variant's type.
std::expected<QString, TextRecipeFailure> TextActions::checkInput(const TextRecipe& recipe, const QString& text) {
    if (text.isEmpty())
        return std::unexpected(TextActionError::empty);
    // Counts UTF-8 bytes rather than QString units: "é" is one unit but two bytes.
    if (TextActionLimits::utf8Bytes(text) > TextActionLimits::input)
        return std::unexpected(TextActionError::tooLarge);
    auto result = recipe.run(text);
    if (!result)
        return std::unexpected(result.error());
    // A small input can still grow too large. 262,144 bare line breaks pass the input check, but
    // numbering them gives 162,146 lines a six-digit number plus two characters, about 1.3 million
    // bytes from those alone.
    if (TextActionLimits::utf8Bytes(*result) > TextActionLimits::output)
        return std::unexpected(TextActionError::outputTooLarge);
    return std::move(*result);
}

namespace textrecipe {

// Shared by the "hidden" recipe and its suggestion, so the recipe is suggested only when it has
// something to remove. U+200D is in the set, so an emoji joined from several others comes apart
// into its parts.
bool isHiddenScalar(char32_t scalar) {
    static const QSet<char32_t> hidden{0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2060, 0x2061, 0x2062,
                                       0x2063, 0x2064, 0xFEFF, 0x00AD, 0x202A, 0x202B, 0x202C, 0x202D,
                                       0x202E, 0x2066, 0x2067, 0x2068, 0x2069, 0x180E};
    return hidden.contains(scalar);
}

// Makes one pass from left to right and never reads its own output again, so "&amp;lt;" becomes
// "&lt;" and not "<". Whatever it does not recognise is copied as it stands.
QString decodeEntities(const QString& text) {
    if (!text.contains(u'&'))
        return text;
    static const QHash<QString, QString> named{
        {u"amp"_qs, u"&"_qs},          {u"lt"_qs, u"<"_qs},           {u"gt"_qs, u">"_qs},
        {u"quot"_qs, u"\""_qs},        {u"apos"_qs, u"'"_qs},         {u"nbsp"_qs, u"\u00A0"_qs},
        {u"ndash"_qs, u"\u2013"_qs},   {u"mdash"_qs, u"\u2014"_qs},   {u"hellip"_qs, u"\u2026"_qs},
        {u"copy"_qs, u"\u00A9"_qs},    {u"reg"_qs, u"\u00AE"_qs},     {u"trade"_qs, u"\u2122"_qs},
        {u"euro"_qs, u"\u20AC"_qs},    {u"laquo"_qs, u"\u00AB"_qs},   {u"raquo"_qs, u"\u00BB"_qs}};
    // Walk user-perceived characters so the 12-character window counts as the user sees it.
    const QStringList chars = characters(text);
    QString out;
    for (qsizetype i = 0; i < chars.size(); ++i) {
        if (chars[i] != u"&") {
            out += chars[i];
            continue;
        }
        qsizetype end = -1;
        // Looks at no more than 11 characters after the ampersand, the semicolon included, so a
        // name can have at most 10. This also keeps a text full of bare ampersands from being
        // scanned to its end for each one.
        for (qsizetype j = i + 1; j < std::min(chars.size(), i + 12); ++j)
            if (chars[j] == u";") {
                end = j;
                break;
            }
        if (end < 0) {
            out += chars[i];
            continue;
        }
        QString name;
        for (qsizetype j = i + 1; j < end; ++j)
            name += chars[j];
        std::optional<char32_t> scalar;
        bool ok = false;
        // Numeric forms: "&#x41;" gives the digits "41", which is 65 and so "A". The size test
        // leaves "&#x;" without a number.
        if ((name.startsWith(u"#x") || name.startsWith(u"#X")) && name.size() > 2) {
            const uint value = name.mid(2).toUInt(&ok, 16);
            // toUInt also takes a sign, surrounding blanks or a second "0x", so each character is
            // checked as well. Anything outside ASCII is passed as 0, because isxdigit is
            // undefined for values beyond an unsigned char.
            if (ok && std::all_of(name.begin() + 2, name.end(), [](QChar c) { return isxdigit(c.unicode() < 128 ? c.unicode() : 0); }))
                scalar = value;
        } else if (name.startsWith(u'#') && name.size() > 1) {
            const uint value = name.mid(1).toUInt(&ok, 10);
            if (ok && std::all_of(name.begin() + 1, name.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
                scalar = value;
        }
        // Surrogates and values from 0x110000 up are not Unicode scalars and cannot be written as
        // text. They fall through to the name table, where no key begins with "#", and so stay as
        // typed.
        if (scalar && *scalar < 0x110000 && !(*scalar >= 0xD800 && *scalar <= 0xDFFF)) {
            out += QString::fromUcs4(&*scalar, 1);
            // Jumps to the semicolon, and the loop's increment then steps past it.
            i = end;
        } else if (const auto it = named.constFind(name); it != named.cend()) {
            out += *it;
            i = end;
        } else {
            // Only the ampersand is copied; the loop goes on with the character after it, so the
            // rest of the unknown entity follows unchanged and a later ampersand inside the window
            // still gets its turn.
            out += chars[i];
        }
    }
    return out;
}

} // namespace textrecipe

// The tests are independent and several may succeed; their order is the ranking, since only the
// first six ids survive. "1700000000" yields timestampToDate, decToHex and decToBin. Moving a test
// up can push the results of later ones off the list.
QStringList detectedTransforms(const QString& text) {
    // Trimmed so that the first-character tests and the patterns anchored with ^ and $ see the
    // content and not the blanks around it.
    const QString t = textrecipe::trimWhitespaceAndNewlines(text);
    QStringList ids;
    if (t.isEmpty() || TextActionLimits::utf8Bytes(t) > TextActionLimits::input)
        return ids;
    // No multiline option is set, so ^ and $ mean the ends of the entire text and not of a line.
    // With Unicode properties on, \d also accepts digits of other scripts.
    const auto has = [&t](const char16_t* pattern) {
        return QRegularExpression(QString::fromUtf16(pattern), QRegularExpression::UseUnicodePropertiesOption)
            .match(t)
            .hasMatch();
    };
    // The first character is a cheap filter that spares other texts the JSON parse. A document
    // with line breaks is offered minifying, one on a single line is offered formatting.
    if (t.startsWith(u'{') || t.startsWith(u'[')) {
        if (textrecipe::readsAsJsonDocument(t))
            ids << (t.contains(u'\n') ? u"jsonMinify"_qs : u"jsonPretty"_qs) << u"jsonSort"_qs << u"jsonToCSV"_qs;
    }
    if (t.startsWith(u'<') && t.endsWith(u'>'))
        ids << u"xmlPretty"_qs << u"stripHTML"_qs << u"htmlDecode"_qs;
    // A JWT has three parts separated by dots; the test for an empty part rules out text such as
    // "eyJ..".
    if (t.split(u'.').size() == 3 && !t.split(u'.').contains(QString()) && t.startsWith(u"eyJ") && !t.contains(u' '))
        ids << u"jwt"_qs;
    // Accepts both the standard and the URL-safe alphabet. It is a guess from shape alone: an
    // ordinary word of 16 letters passes too, which costs no more than an unneeded suggestion.
    if (has(u"^[A-Za-z0-9+/_-]{16,}={0,2}$") && (textrecipe::characters(t).size() % 4 == 0 || t.endsWith(u'=')))
        ids << u"unbase64"_qs;
    if (has(u"%[0-9A-Fa-f]{2}"))
        ids << u"urlDecode"_qs;
    if (t.contains(u'?') && t.contains(u'=') && (t.startsWith(u"http") || t.startsWith(u'?')))
        ids << u"queryToJSON"_qs;
    if (has(u"&(amp|lt|gt|quot|#\\d+);"))
        ids << u"htmlDecode"_qs;
    // Unix time in seconds currently has 10 digits and in milliseconds 13, both within this range.
    if (has(u"^\\d{9,13}$"))
        ids << u"timestampToDate"_qs;
    // The pattern alone would also accept "12" or "face", so the prefix is demanded separately.
    if (has(u"^(0x)?[0-9a-fA-F]+$") && t.startsWith(u"0x"))
        ids << u"hexToDec"_qs;
    // The minus sign counts towards the 12 characters.
    if (has(u"^-?\\d+$") && t.size() <= 12)
        ids << u"decToHex"_qs << u"decToBin"_qs;
    const QStringList lines = t.split(u'\n');
    if (lines.size() >= 3) {
        const QString& first = lines.first();
        if (first.contains(u',')) {
            // Plain comma counting: "a,b", "1,2" and "3,4" have two fields each and pass, and
            // empty lines are ignored. A quoted field that contains a comma changes the count, so
            // such a table is not suggested.
            const qsizetype fields = first.count(u',') + 1;
            if (std::all_of(lines.begin() + 1, lines.end(),
                            [fields](const QString& l) { return l.isEmpty() || l.count(u',') + 1 == fields; }))
                ids << u"csvToJSON"_qs;
        }
        // A set smaller than the list means that at least one line occurs twice; repeated empty
        // lines count as well.
        if (QSet<QString>(lines.begin(), lines.end()).size() < lines.size())
            ids << u"dedupe"_qs;
        ids << u"sortAZ"_qs;
    }
    // A hyphen right before a line break points to a word split by typesetting. Without one, the
    // text needs four or more lines and no blank line.
    if (t.contains(u"-\n"_qs)) {
        ids << u"pdfLines"_qs;
    } else if (lines.size() >= 4 && !t.contains(u"\n\n"_qs)) {
        const auto longLines = std::count_if(lines.begin(), lines.end(),
                                             [](const QString& l) { return textrecipe::hasMoreCharactersThan(l, 50); });
        // Integer division makes this a strict majority: of four lines three must be longer than
        // 50 characters, and of five lines also three.
        if (longLines > lines.size() / 2)
            ids << u"pdfLines"_qs;
    }
    if (has(u"[\u201C\u201D\u2018\u2019]"))
        ids << u"straightQuotes"_qs;
    // Works on code points, because isHiddenScalar takes those and not UTF-16 units.
    const QList<uint> scalars = t.toUcs4();
    if (std::any_of(scalars.begin(), scalars.end(), [](uint s) { return textrecipe::isHiddenScalar(s); }))
        ids << u"hidden"_qs;
    // Restricted to a single word without spaces or line breaks that looks like an identifier,
    // such as "userName", "user_name" or "user-name".
    if (!t.contains(u' ') && !t.contains(u'\n') && has(u"[a-z][A-Z]|_|-"))
        ids << u"snake"_qs << u"camel"_qs << u"kebab"_qs;
    // Text without letters also equals its uppercase form, so a letter is required to keep numbers
    // out. The length test leaves out short abbreviations such as "USB".
    const bool hasLetter = std::any_of(scalars.begin(), scalars.end(), [](uint s) { return u_isalpha(UChar32(s)); });
    if (hasLetter && textrecipe::hasMoreCharactersThan(t, 3) && t.toUpper() == t)
        ids << u"sentence"_qs << u"title"_qs;
    // htmlDecode can be added by two different tests. Repeats have to go before the cut to six, or
    // one would use up a place.
    ids.removeDuplicates();
    return ids.mid(0, 6);
}

} // namespace talvorn
