#pragma once

#include "TALVORN/launcher/textactions/TextRecipe.h"

#include <QCryptographicHash>
#include <QList>
#include <QString>
#include <QStringList>

// The conversions behind the text recipes. Each takes the recipe's whole text, which the recipe runner
// has already checked against the size limits, and returns the new text or the sentence of its failure.
// Pure (shuffle and new UUIDs draw from the system's secure random source); any thread.
namespace talvorn::textrecipe {

enum class WordCase { camel, pascal, snake, kebab, constant };

// User-perceived characters (extended grapheme clusters).
QStringList characters(const QString& text);
// Whether `text` holds more than `limit` user-perceived characters; stops counting past the limit.
bool hasMoreCharactersThan(const QString& text, qsizetype limit);
// CR LF and lone CR become LF, then the text is cut at every LF (a final break gives an empty last line).
QStringList lines(const QString& text);
// Spaces (Zs) and tabs off both ends; the second also takes line breaks, U+0085, U+2028 and U+2029.
QString trimWhitespace(const QString& text);
QString trimWhitespaceAndNewlines(const QString& text);

TextRecipeResult mapCase(const QString& text, bool upper);
TextRecipeResult swapCase(const QString& text);
TextRecipeResult deburr(const QString& text);
TextRecipeResult titleCase(const QString& text);
TextRecipeResult sentenceCase(const QString& text);
QStringList splitWords(const QString& text);
QString joinWords(QStringList words, WordCase style);

TextRecipeResult trimLines(const QString& text);
TextRecipeResult removeEmptyLines(const QString& text);
TextRecipeResult straightQuotes(const QString& text);
TextRecipeResult stripHTML(const QString& text);
TextRecipeResult removeEmoji(const QString& text);
TextRecipeResult removeHidden(const QString& text);
TextRecipeResult joinPDFLines(const QString& text);
TextRecipeResult curlyQuotes(const QString& text);

TextRecipeResult sortAlphabetically(const QString& text, bool ascending);
TextRecipeResult sortByLength(const QString& text);
TextRecipeResult reverseLines(const QString& text);
TextRecipeResult shuffleLines(const QString& text);
// Puts `prefix` before each line (after its number when `numbered`), leaving empty lines when `skipEmpty`.
TextRecipeResult prefixLines(const QString& text, const QString& prefix, bool numbered, bool skipEmpty);
TextRecipeResult commaJoin(const QString& text);
TextRecipeResult commaSplit(const QString& text);
TextRecipeResult reverseText(const QString& text);

TextRecipeResult base64(const QString& text);
TextRecipeResult unbase64(const QString& text);
TextRecipeResult urlEncode(const QString& text);
TextRecipeResult urlDecode(const QString& text);
TextRecipeResult htmlEncode(const QString& text);
TextRecipeResult jsonEscape(const QString& text);
TextRecipeResult unescapeJSON(const QString& text);
TextRecipeResult hexEncode(const QString& text);
TextRecipeResult decodeHex(const QString& text);
TextRecipeResult rot13(const QString& text);
TextRecipeResult defang(const QString& text);

// A list or an object, nested at most 512 deep.
bool readsAsJsonDocument(const QString& text);
TextRecipeResult reformatJSON(const QString& text, bool pretty, bool sorted);
TextRecipeResult xmlPretty(const QString& text);
QStringList parseCSVLine(const QString& line, QChar separator);
TextRecipeResult csvToJSON(const QString& text);
TextRecipeResult jsonToCSV(const QString& text);
TextRecipeResult queryToJSON(const QString& text);
TextRecipeResult readJWT(const QString& text);

QList<double> extractNumbers(const QString& text);
// At most six fraction digits, grouped as the user's locale writes numbers.
QString formatNumber(double value);
TextRecipeResult sumNumbers(const QString& text);
TextRecipeResult describeTimestamp(const QString& line);
TextRecipeResult timestampsToDates(const QString& text);
TextRecipeResult dateToTimestamp(const QString& text);
TextRecipeResult convertBase(const QString& text, int from, int to);
TextRecipeResult countText(const QString& text);

TextRecipeResult newUUID(const QString& text);
TextRecipeResult digest(const QString& text, QCryptographicHash::Algorithm algorithm);

} // namespace talvorn::textrecipe
