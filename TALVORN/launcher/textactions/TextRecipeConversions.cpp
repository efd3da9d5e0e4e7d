#include "TALVORN/launcher/textactions/TextRecipeConversions.h"

#include "TALVORN/launcher/textactions/TextRecipe.h"
#include "TALVORN/launcher/textactions/TextTransform.h"

#include <QCollator>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrlQuery>
#include <QUuid>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

namespace talvorn::textrecipe {

namespace {

TextRecipeError failure(const QString& reason) { return TextRecipeError{reason}; }

bool isWhitespace(char32_t c) { return c == U'\t' || u_charType(UChar32(c)) == U_SPACE_SEPARATOR; }
bool isWhitespaceOrNewline(char32_t c) {
    return isWhitespace(c) || (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

QString trimmedBy(const QString& text, bool (*blank)(char32_t)) {
    const QList<uint> scalars = text.toUcs4();
    qsizetype from = 0;
    qsizetype to = scalars.size();
    while (from < to && blank(scalars[from]))
        ++from;
    while (to > from && blank(scalars[to - 1]))
        --to;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(scalars.constData()) + from, to - from);
}

std::optional<QString> validUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString capitalised(const QString& word) {
    const QStringList parts = characters(word);
    if (parts.isEmpty())
        return word;
    return parts.first().toUpper() + word.mid(parts.first().size()).toLower();
}

bool isUpperCharacter(const QString& character) {
    const QList<uint> scalars = character.toUcs4();
    if (scalars.size() == 1 && u_isUUppercase(UChar32(scalars.first())))
        return true;
    return character.toUpper() == character && character.toLower() != character;
}

bool isLowerCharacter(const QString& character) {
    const QList<uint> scalars = character.toUcs4();
    if (scalars.size() == 1 && u_isULowercase(UChar32(scalars.first())))
        return true;
    return character.toLower() == character && character.toUpper() != character;
}

char32_t firstScalar(const QString& character) {
    const QList<uint> scalars = character.toUcs4();
    return scalars.isEmpty() ? 0 : char32_t(scalars.first());
}
bool isLetter(const QString& c) { return u_isalpha(UChar32(firstScalar(c))); }
bool isLetterOrNumber(const QString& c) {
    const UChar32 s = UChar32(firstScalar(c));
    return u_isalpha(s) || (U_GET_GC_MASK(s) & U_GC_N_MASK) != 0;
}
bool isNumber(const QString& c) { return (U_GET_GC_MASK(UChar32(firstScalar(c))) & U_GC_N_MASK) != 0; }

void writeJsonString(QString& out, const QString& text) {
    out += u'"';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': out += u"\\\""; break;
        case u'\\': out += u"\\\\"; break;
        case u'\n': out += u"\\n"; break;
        case u'\r': out += u"\\r"; break;
        case u'\t': out += u"\\t"; break;
        case u'\b': out += u"\\b"; break;
        case u'\f': out += u"\\f"; break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
}

// Objects keep the order of their keys as read, so "Format JSON" leaves it and "Sort JSON keys" sorts.
using Json = nlohmann::ordered_json;

QString fromUtf8(const std::string& text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Deeper documents are refused like unreadable ones, so writing one back never runs out of stack.
constexpr int kJsonDepthLimit = 512;

struct JsonTooDeep {};

// Written in the recipes' own form: two-space indentation, " : " between a key and its value, slashes
// unescaped, integers exactly as read.
void writeJson(QString& out, const Json& value, bool pretty, bool sorted, int depth) {
    const QString indent = pretty ? QString(2 * (depth + 1), u' ') : QString();
    const QString closing = pretty ? QString(2 * depth, u' ') : QString();
    if (value.is_string()) {
        writeJsonString(out, fromUtf8(value.get_ref<const std::string&>()));
    } else if (value.is_array()) {
        if (value.empty()) {
            out += u"[]";
            return;
        }
        out += pretty ? u"[\n" : u"[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            out += indent;
            writeJson(out, value[i], pretty, sorted, depth + 1);
            if (i + 1 < value.size())
                out += u',';
            if (pretty)
                out += u'\n';
        }
        out += closing + u']';
    } else if (value.is_object()) {
        if (value.empty()) {
            out += u"{}";
            return;
        }
        std::vector<const std::string*> keys;
        for (auto it = value.begin(); it != value.end(); ++it)
            keys.push_back(&it.key());
        if (sorted)
            std::stable_sort(keys.begin(), keys.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
        out += pretty ? u"{\n" : u"{";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            out += indent;
            writeJsonString(out, fromUtf8(*keys[i]));
            out += pretty ? u" : " : u":";
            writeJson(out, value.at(*keys[i]), pretty, sorted, depth + 1);
            if (i + 1 < keys.size())
                out += u',';
            if (pretty)
                out += u'\n';
        }
        out += closing + u'}';
    } else {
        out += fromUtf8(value.dump());
    }
}

QString writtenJson(const Json& value, bool pretty, bool sorted = true) {
    QString out;
    writeJson(out, value, pretty, sorted, 0);
    return out;
}

// `fragments` accepts a bare string, number, true, false or null at the top.
std::optional<Json> readJson(const QString& text, bool fragments) {
    const QByteArray bytes = text.toUtf8();
    try {
        Json value = Json::parse(bytes.begin(), bytes.end(), [](int depth, Json::parse_event_t, Json&) {
            if (depth > kJsonDepthLimit)
                throw JsonTooDeep{};
            return true;
        });
        if (!fragments && !value.is_array() && !value.is_object())
            return std::nullopt;
        return value;
    } catch (const JsonTooDeep&) {
        return std::nullopt;
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

} // namespace

bool readsAsJsonDocument(const QString& text) { return readJson(text, false).has_value(); }

QStringList characters(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        out.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return out;
}

bool hasMoreCharactersThan(const QString& text, qsizetype limit) {
    // A character is at least one UTF-16 unit, so a short text needs no breaking at all.
    if (text.size() <= limit)
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        if (++count > limit)
            return true;
    return false;
}

QStringList lines(const QString& text) {
    QString normal = text;
    normal.replace(u"\r\n"_qs, u"\n"_qs).replace(u'\r', u'\n');
    return normal.split(u'\n');
}

QString trimWhitespace(const QString& text) { return trimmedBy(text, isWhitespace); }
QString trimWhitespaceAndNewlines(const QString& text) { return trimmedBy(text, isWhitespaceOrNewline); }

// ---- casing

TextRecipeResult mapCase(const QString& text, bool upper) {
    auto mapped = apply(upper ? TextTransform::uppercase : TextTransform::lowercase, text);
    if (!mapped)
        return std::unexpected(failure(errorMessage(mapped.error())));
    return *mapped;
}

TextRecipeResult swapCase(const QString& text) {
    QString out;
    for (const QString& c : characters(text))
        out += c.toUpper() == c ? c.toLower() : c.toUpper();
    return out;
}

namespace {

// `text` in one of ICU's normal forms; none when ICU refuses it. ICU normalises a 256 KiB text in a
// few milliseconds where Qt's own normalisation took most of a second.
std::optional<QString> normalizedByICU(const QString& text, const UNormalizer2* form) {
    UErrorCode status = U_ZERO_ERROR;
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const int32_t length = unorm2_normalize(form, source, int32_t(text.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return std::nullopt;
    QString out(length, Qt::Uninitialized);
    status = U_ZERO_ERROR;
    unorm2_normalize(form, source, int32_t(text.size()), reinterpret_cast<UChar*>(out.data()), length, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    return out;
}

} // namespace

TextRecipeResult deburr(const QString& text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status))
        return text;
    const std::optional<QString> decomposed = normalizedByICU(text, nfd);
    if (!decomposed)
        return text;
    QString kept;
    kept.reserve(decomposed->size());
    const auto* units = reinterpret_cast<const UChar*>(decomposed->utf16());
    const int32_t length = int32_t(decomposed->size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 scalar = 0;
        U16_NEXT(units, i, length, scalar);
        if (u_charType(scalar) != U_NON_SPACING_MARK)
            kept.append(QStringView(decomposed->constData() + start, i - start));
    }
    const std::optional<QString> out = normalizedByICU(kept, nfc);
    return !out || out->isEmpty() ? text : *out;
}

TextRecipeResult titleCase(const QString& text) {
    static const QSet<QString> small{u"a"_qs,  u"an"_qs, u"and"_qs, u"as"_qs, u"at"_qs,  u"but"_qs,
                                     u"by"_qs, u"for"_qs, u"in"_qs, u"nor"_qs, u"of"_qs, u"on"_qs,
                                     u"or"_qs, u"the"_qs, u"to"_qs, u"up"_qs,  u"via"_qs, u"vs"_qs};
    QStringList out;
    for (const QString& line : lines(text)) {
        QStringList words = line.split(u' ');
        for (qsizetype i = 0; i < words.size(); ++i) {
            QString& word = words[i];
            if (word.isEmpty())
                continue;
            if (i != 0 && i != words.size() - 1 && small.contains(word.toLower())) {
                word = word.toLower();
                continue;
            }
            // Most words are ASCII, where a character is one code unit; the rest need grapheme analysis.
            const bool ascii = std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x80; });
            if (ascii) {
                if (std::any_of(word.begin() + 1, word.end(), [](QChar c) { return c >= u'A' && c <= u'Z'; }))
                    continue;
                word = word.left(1).toUpper() + word.mid(1).toLower();
                continue;
            }
            const QStringList chars = characters(word);
            if (std::any_of(chars.begin() + 1, chars.end(), isUpperCharacter))
                continue;
            word = capitalised(word);
        }
        out.append(words.join(u' '));
    }
    return out.join(u'\n');
}

TextRecipeResult sentenceCase(const QString& text) {
    QString out;
    bool capitalise = true;
    for (const QString& c : characters(text.toLower())) {
        if (capitalise && isLetter(c)) {
            out += c.toUpper();
            capitalise = false;
        } else {
            out += c;
        }
        if (c == u"." || c == u"!" || c == u"?" || c == u"\n")
            capitalise = true;
    }
    return out;
}

QStringList splitWords(const QString& text) {
    QStringList words;
    QString current;
    QString previous;
    for (const QString& c : characters(text)) {
        if (!isLetterOrNumber(c)) {
            if (!current.isEmpty())
                words.append(std::exchange(current, {}));
        } else {
            if (isUpperCharacter(c) && !previous.isEmpty() && (isLowerCharacter(previous) || isNumber(previous)) &&
                !current.isEmpty())
                words.append(std::exchange(current, {}));
            current += c;
        }
        previous = c;
    }
    if (!current.isEmpty())
        words.append(current);
    return words;
}

QString joinWords(QStringList words, WordCase style) {
    for (QString& word : words)
        word = word.toLower();
    switch (style) {
    case WordCase::camel:
        for (qsizetype i = 1; i < words.size(); ++i)
            words[i] = capitalised(words[i]);
        return words.join(QString());
    case WordCase::pascal:
        for (QString& word : words)
            word = capitalised(word);
        return words.join(QString());
    case WordCase::snake: return words.join(u'_');
    case WordCase::kebab: return words.join(u'-');
    case WordCase::constant: return words.join(u'_').toUpper();
    }
    return {};
}

// ---- clean

TextRecipeResult trimLines(const QString& text) {
    QStringList out = lines(text);
    for (QString& line : out)
        line = trimWhitespace(line);
    return out.join(u'\n');
}

TextRecipeResult removeEmptyLines(const QString& text) {
    QStringList out;
    for (const QString& line : lines(text))
        if (!trimWhitespace(line).isEmpty())
            out.append(line);
    return out.join(u'\n');
}

TextRecipeResult straightQuotes(const QString& text) {
    static const QRegularExpression doubles(u"[\u201C\u201D\u201E\u201F\u2033]"_qs);
    static const QRegularExpression singles(u"[\u2018\u2019\u201A\u201B\u2032]"_qs);
    QString out = text;
    out.replace(doubles, u"\""_qs).replace(singles, u"'"_qs);
    return out;
}

TextRecipeResult stripHTML(const QString& text) {
    static const QRegularExpression tag(u"<[^>]+>"_qs);
    QString out = text;
    out.remove(tag);
    return decodeEntities(out);
}

TextRecipeResult removeEmoji(const QString& text) {
    QString out;
    for (const QString& c : characters(text)) {
        const QList<uint> scalars = c.toUcs4();
        const bool emoji = std::any_of(scalars.begin(), scalars.end(), [](uint s) {
            return u_hasBinaryProperty(UChar32(s), UCHAR_EMOJI_PRESENTATION) ||
                   (u_hasBinaryProperty(UChar32(s), UCHAR_EMOJI) && s > 0x238C);
        });
        if (!emoji)
            out += c;
    }
    return out;
}

TextRecipeResult removeHidden(const QString& text) {
    QList<uint> kept;
    for (const uint s : text.toUcs4())
        if (!isHiddenScalar(s))
            kept.append(s);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

TextRecipeResult joinPDFLines(const QString& text) {
    QList<QStringList> paragraphs;
    QStringList current;
    for (const QString& line : lines(text)) {
        if (line.isEmpty()) {
            if (!current.isEmpty())
                paragraphs.append(std::exchange(current, {}));
        } else {
            current.append(line);
        }
    }
    if (!current.isEmpty())
        paragraphs.append(current);
    static const auto spaceOrTab = [](char32_t c) { return c == U' ' || c == U'\t'; };
    QStringList joined;
    for (const QStringList& paragraph : paragraphs) {
        QString result;
        for (const QString& raw : paragraph) {
            const QString line = trimmedBy(raw, spaceOrTab);
            if (result.endsWith(u'-') && result.size() >= 2) {
                const QStringList before = characters(result.chopped(1));
                if (!before.isEmpty() && isLetter(before.last())) {
                    result.chop(1);
                    result += line;
                    continue;
                }
            }
            result += result.isEmpty() ? line : u' ' + line;
        }
        joined.append(result);
    }
    return joined.join(u"\n\n"_qs);
}

TextRecipeResult curlyQuotes(const QString& text) {
    QString out;
    QString previous = u" "_qs;
    for (const QString& c : characters(text)) {
        const char32_t p = firstScalar(previous);
        const bool opens = isWhitespaceOrNewline(p) || previous == u"\r\n" || p == U'(' || p == U'[' || p == U'{';
        if (c == u"\"")
            out += opens ? u'\u201C' : u'\u201D';
        else if (c == u"'")
            out += opens ? u'\u2018' : u'\u2019';
        else
            out += c;
        previous = c;
    }
    return out;
}

// ---- lines

TextRecipeResult sortAlphabetically(const QString& text, bool ascending) {
    QStringList out = lines(text);
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    std::stable_sort(out.begin(), out.end(), [&](const QString& a, const QString& b) {
        const int order = collator.compare(a, b);
        return ascending ? order < 0 : order > 0;
    });
    return out.join(u'\n');
}

TextRecipeResult sortByLength(const QString& text) {
    struct Line {
        QString text;
        qsizetype length;
        QString normal;
    };
    std::vector<Line> rows;
    for (const QString& line : lines(text))
        rows.push_back({line, characters(line).size(), line.normalized(QString::NormalizationForm_C)});
    std::stable_sort(rows.begin(), rows.end(), [](const Line& a, const Line& b) {
        if (a.length != b.length)
            return a.length < b.length;
        return a.normal.toUcs4() < b.normal.toUcs4();
    });
    QStringList out;
    for (const Line& row : rows)
        out.append(row.text);
    return out.join(u'\n');
}

TextRecipeResult reverseLines(const QString& text) {
    QStringList out = lines(text);
    std::reverse(out.begin(), out.end());
    return out.join(u'\n');
}

TextRecipeResult shuffleLines(const QString& text) {
    QStringList out = lines(text);
    QRandomGenerator* random = QRandomGenerator::system();
    for (qsizetype i = out.size() - 1; i > 0; --i)
        out.swapItemsAt(i, qsizetype(random->bounded(quint64(i + 1))));
    return out.join(u'\n');
}

TextRecipeResult prefixLines(const QString& text, const QString& prefix, bool numbered, bool skipEmpty) {
    QStringList out = lines(text);
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (skipEmpty && out[i].isEmpty())
            continue;
        out[i] = (numbered ? QString::number(i + 1) + prefix : prefix) + out[i];
    }
    return out.join(u'\n');
}

TextRecipeResult commaJoin(const QString& text) {
    QStringList out;
    for (const QString& line : lines(text))
        if (const QString t = trimWhitespace(line); !t.isEmpty())
            out.append(t);
    return out.join(u", "_qs);
}

TextRecipeResult commaSplit(const QString& text) {
    QStringList out;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts))
        out.append(trimWhitespaceAndNewlines(piece));
    return out.join(u'\n');
}

TextRecipeResult reverseText(const QString& text) {
    QStringList chars = characters(text);
    std::reverse(chars.begin(), chars.end());
    return chars.join(QString());
}

// ---- encode

TextRecipeResult base64(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

TextRecipeResult unbase64(const QString& text) {
    QString body = trimWhitespaceAndNewlines(text);
    body.replace(u'-', u'+').replace(u'_', u'/');
    while (body.size() % 4 != 0)
        body += u'=';
    const auto decoded = validUtf8(QByteArray::fromBase64(body.toLatin1()));
    if (!decoded)
        return std::unexpected(failure(u"This isn't Base64 text."_qs));
    return *decoded;
}

TextRecipeResult urlEncode(const QString& text) {
    QString out;
    const QList<uint> scalars = text.toUcs4();
    for (const uint s : scalars) {
        if (s >= 0xD800 && s <= 0xDFFF)
            return text; // an unpaired surrogate has no UTF-8 bytes to encode
        const bool allowed = (U_GET_GC_MASK(UChar32(s)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0 ||
                             s == U'-' || s == U'.' || s == U'_' || s == U'~';
        const QString c = QString::fromUcs4(reinterpret_cast<const char32_t*>(&s), 1);
        if (allowed) {
            out += c;
            continue;
        }
        for (const char byte : c.toUtf8())
            out += QStringLiteral("%%1").arg(uint(uchar(byte)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

TextRecipeResult urlDecode(const QString& text) {
    const QByteArray bytes = QString(text).replace(u'+', u' ').toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            out += bytes[i];
            continue;
        }
        bool ok = false;
        const int value = i + 2 < bytes.size() ? bytes.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok || !isxdigit(uchar(bytes[i + 1])) || !isxdigit(uchar(bytes[i + 2])))
            return text;
        out += char(value);
        i += 2;
    }
    return validUtf8(out).value_or(text);
}

TextRecipeResult htmlEncode(const QString& text) {
    QString out = text;
    out.replace(u"&"_qs, u"&amp;"_qs)
        .replace(u"<"_qs, u"&lt;"_qs)
        .replace(u">"_qs, u"&gt;"_qs)
        .replace(u"\""_qs, u"&quot;"_qs)
        .replace(u"'"_qs, u"&#39;"_qs);
    return out;
}

TextRecipeResult jsonEscape(const QString& text) {
    QString out;
    writeJsonString(out, text);
    return out.mid(1, out.size() - 2);
}

TextRecipeResult unescapeJSON(const QString& text) {
    QString body = text;
    body.replace(u'\n', u"\\n"_qs);
    const auto value = readJson(u'"' + body + u'"', true);
    if (!value || !value->is_string())
        return std::unexpected(failure(u"This has a broken escape, like a lone \\."_qs));
    return fromUtf8(value->get_ref<const std::string&>());
}

TextRecipeResult hexEncode(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toHex(' '));
}

TextRecipeResult decodeHex(const QString& text) {
    QString digits = text.toLower().remove(u"0x"_qs);
    digits.removeIf([](QChar c) { return !isxdigit(c.unicode() < 128 ? c.unicode() : 0); });
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::unexpected(failure(u"Hex needs pairs of 0\u20139 and a\u2013f."_qs));
    const auto decoded = validUtf8(QByteArray::fromHex(digits.toLatin1()));
    if (!decoded)
        return std::unexpected(failure(u"These bytes aren't text."_qs));
    return *decoded;
}

TextRecipeResult rot13(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            c = QChar(u'a' + (u - u'a' + 13) % 26);
        else if (u >= u'A' && u <= u'Z')
            c = QChar(u'A' + (u - u'A' + 13) % 26);
    }
    return out;
}

TextRecipeResult defang(const QString& text) {
    QString out = text;
    out.replace(u"http"_qs, u"hxxp"_qs).replace(u"."_qs, u"[.]"_qs);
    return out;
}

// ---- format

TextRecipeResult reformatJSON(const QString& text, bool pretty, bool sorted) {
    const auto value = readJson(text, true);
    if (!value)
        return std::unexpected(failure(u"This isn't valid JSON."_qs));
    return writtenJson(*value, pretty, sorted);
}

TextRecipeResult xmlPretty(const QString& text) {
    QXmlStreamReader reader(text);
    QString out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(2);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        // Whitespace between elements gives way to the writer's own indentation.
        if (reader.isWhitespace() ||
            (reader.tokenType() == QXmlStreamReader::StartDocument && reader.documentVersion().isEmpty()))
            continue;
        writer.writeCurrentToken(reader);
    }
    if (reader.hasError())
        return std::unexpected(failure(u"This isn't valid XML."_qs));
    return out.trimmed();
}

QStringList parseCSVLine(const QString& line, QChar separator) {
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            fields.append(std::exchange(field, {}));
        } else {
            field += c;
        }
    }
    fields.append(field);
    return fields;
}

TextRecipeResult csvToJSON(const QString& text) {
    QStringList rows = lines(text);
    rows.removeIf([](const QString& row) { return row.isEmpty(); });
    if (rows.isEmpty())
        return std::unexpected(failure(u"There's no table here."_qs));
    const QString& first = rows.first();
    const QChar separator = first.contains(u'\t')                           ? QChar(u'\t')
                            : first.count(u';') > first.count(u',') ? QChar(u';')
                                                                            : QChar(u',');
    const QStringList header = parseCSVLine(first, separator);
    if (header.size() <= 1 && rows.size() == 1)
        return std::unexpected(failure(u"A table needs a header row and at least one row."_qs));
    Json objects = Json::array();
    for (qsizetype r = 1; r < rows.size(); ++r) {
        const QStringList fields = parseCSVLine(rows[r], separator);
        Json object = Json::object();
        for (qsizetype i = 0; i < header.size(); ++i)
            object[header[i].toStdString()] = (i < fields.size() ? fields[i] : QString()).toStdString();
        objects.push_back(std::move(object));
    }
    return writtenJson(objects, true);
}

TextRecipeResult jsonToCSV(const QString& text) {
    const QString refusal = u"CSV needs a JSON list of objects, like [{\"name\": \"A\"}]."_qs;
    const auto value = readJson(text, false);
    if (!value || !value->is_array() || value->empty())
        return std::unexpected(failure(refusal));
    const Json& list = *value;
    QStringList columns;
    for (const Json& item : list) {
        if (!item.is_object())
            return std::unexpected(failure(refusal));
        std::vector<std::string> keys;
        for (auto it = item.begin(); it != item.end(); ++it)
            keys.push_back(it.key());
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys)
            if (const QString column = fromUtf8(key); !columns.contains(column))
                columns.append(column);
    }
    const auto cell = [](QString text) {
        if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n'))
            return u'"' + text.replace(u"\""_qs, u"\"\""_qs) + u'"';
        return text;
    };
    QStringList out;
    QStringList header;
    for (const QString& column : columns)
        header.append(cell(column));
    out.append(header.join(u','));
    for (const Json& item : list) {
        QStringList row;
        for (const QString& column : columns) {
            const auto found = item.find(column.toStdString());
            if (found == item.end() || found->is_null())
                row.append(QString());
            else if (found->is_string())
                row.append(cell(fromUtf8(found->get_ref<const std::string&>())));
            else
                row.append(cell(writtenJson(*found, false)));
        }
        out.append(row.join(u','));
    }
    return out.join(u'\n');
}

TextRecipeResult queryToJSON(const QString& text) {
    QString query = trimWhitespaceAndNewlines(text);
    if (const qsizetype mark = query.indexOf(u'?'); mark >= 0)
        query = query.mid(mark + 1);
    if (const QStringList pieces = query.split(u'#', Qt::SkipEmptyParts); !pieces.isEmpty())
        query = pieces.first();
    Json object = Json::object();
    bool any = false;
    for (const QString& item : query.split(u'&', Qt::SkipEmptyParts)) {
        any = true;
        const qsizetype equals = item.indexOf(u'=');
        const auto decoded = [](const QString& part) {
            return QUrl::fromPercentEncoding(part.toUtf8());
        };
        const QString name = decoded(equals < 0 ? item : item.left(equals));
        const QString value = equals < 0 ? QString() : decoded(item.mid(equals + 1));
        Json& entry = object[name.toStdString()];
        if (entry.is_null())
            entry = value.toStdString();
        else if (entry.is_string())
            entry = Json::array({entry, value.toStdString()});
        else
            entry.push_back(value.toStdString());
    }
    if (!any)
        return std::unexpected(failure(u"There are no link parameters here."_qs));
    return writtenJson(object, true);
}

TextRecipeResult readJWT(const QString& text) {
    const QStringList pieces = trimWhitespaceAndNewlines(text).split(u'.', Qt::SkipEmptyParts);
    if (pieces.size() < 2)
        return std::unexpected(failure(u"A JWT has three parts separated by dots."_qs));
    const auto segment = [](QString piece) -> std::optional<Json> {
        piece.replace(u'-', u'+').replace(u'_', u'/');
        while (piece.size() % 4 != 0)
            piece += u'=';
        const auto bytes = QByteArray::fromBase64Encoding(piece.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes)
            return std::nullopt;
        const auto json = validUtf8(*bytes);
        return json ? readJson(*json, false) : std::nullopt;
    };
    const auto header = segment(pieces[0]);
    const auto claims = segment(pieces[1]);
    if (!header || !claims)
        return std::unexpected(failure(u"This isn't a readable JWT."_qs));
    QString out = u"Header\n"_qs + writtenJson(*header, true) + u"\n\nClaims\n"_qs + writtenJson(*claims, true);
    if (const auto exp = claims->is_object() ? claims->find("exp") : claims->end();
        exp != claims->end() && exp->is_number() && std::abs(exp->get<double>()) < 9.0e12) {
        const QDateTime expires = QDateTime::fromMSecsSinceEpoch(qint64(exp->get<double>() * 1000.0));
        const QLocale locale;
        out += u"\n\nExpires "_qs + locale.toString(expires.date(), u"MMM d, yyyy"_qs) + u' ' +
               locale.toString(expires.time(), QLocale::ShortFormat);
    }
    return out + u"\n\n(The signature isn't checked.)"_qs;
}

// ---- numbers

QList<double> extractNumbers(const QString& text) {
    static const QRegularExpression number(u"-?\\d+(?:[ \u00A0\u202F]\\d{3})*(?:[.,]\\d+)?"_qs,
                                           QRegularExpression::UseUnicodePropertiesOption);
    QList<double> out;
    for (auto it = number.globalMatch(text); it.hasNext();) {
        QString match = it.next().captured();
        match.remove(u' ').remove(u'\u00A0').remove(u'\u202F').replace(u',', u'.');
        bool ok = false;
        const double value = match.toDouble(&ok);
        if (ok)
            out.append(value);
    }
    return out;
}

QString formatNumber(double value) {
    const QLocale locale;
    QString out = locale.toString(value, 'f', 6);
    if (const qsizetype point = out.indexOf(locale.decimalPoint()); point >= 0) {
        while (out.endsWith(locale.zeroDigit()))
            out.chop(locale.zeroDigit().size());
        if (out.endsWith(locale.decimalPoint()))
            out.chop(locale.decimalPoint().size());
    }
    return out == u"-0" ? u"0"_qs : out;
}

TextRecipeResult sumNumbers(const QString& text) {
    const QList<double> numbers = extractNumbers(text);
    if (numbers.isEmpty())
        return std::unexpected(failure(u"There are no numbers here."_qs));
    double sum = 0;
    for (const double n : numbers)
        sum += n;
    return u"Sum: "_qs + formatNumber(sum) + u"\nCount: "_qs + QString::number(numbers.size()) + u"\nAverage: "_qs +
           formatNumber(sum / double(numbers.size())) + u"\nSmallest: "_qs +
           formatNumber(*std::min_element(numbers.begin(), numbers.end())) + u"\nLargest: "_qs +
           formatNumber(*std::max_element(numbers.begin(), numbers.end()));
}

TextRecipeResult describeTimestamp(const QString& line) {
    static const QRegularExpression decimal(u"^[+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?$"_qs);
    const QString refusal = u"\u201C"_qs + line + u"\u201D isn't a timestamp."_qs;
    bool ok = false;
    double value = decimal.match(line).hasMatch() ? line.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(value))
        return std::unexpected(failure(refusal));
    if (value > 99'999'999'999.0)
        value /= 1000.0;
    // Past about ±292 million years the milliseconds no longer fit a 64-bit count.
    if (std::abs(value) > 9.0e12)
        return std::unexpected(failure(refusal));
    const QDateTime instant = QDateTime::fromMSecsSinceEpoch(qint64(std::floor(value * 1000.0)), Qt::UTC);
    const QDateTime utcSeconds = instant.addMSecs(-(instant.time().msec()));
    return QLocale().toString(instant.toLocalTime(), QLocale::LongFormat) + u" \u00B7 "_qs +
           utcSeconds.toString(Qt::ISODate);
}

TextRecipeResult timestampsToDates(const QString& text) {
    QStringList out;
    for (const QString& raw : lines(text)) {
        const QString line = trimmedBy(raw, [](char32_t c) { return c == U' ' || c == U'\t'; });
        if (line.isEmpty())
            continue;
        auto described = describeTimestamp(line);
        if (!described)
            return std::unexpected(described.error());
        out.append(*described);
    }
    return out.join(u'\n');
}

TextRecipeResult dateToTimestamp(const QString& text) {
    const QString body = trimWhitespaceAndNewlines(text);
    QDateTime date = QDateTime::fromString(body, Qt::ISODate);
    static const QRegularExpression zoned(u"(Z|[+-]\\d{2}:?\\d{2})$"_qs);
    if (!date.isValid() || !zoned.match(body).hasMatch()) {
        // No natural-language date reader on Linux: the first date written as digits, with an optional
        // time of day, in local time.
        static const QRegularExpression found(
            u"(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?"_qs);
        const QRegularExpressionMatch match = found.match(body);
        date = {};
        if (match.hasMatch()) {
            const QDate day(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
            const QTime time(match.captured(4).toInt(), match.captured(5).toInt(), match.captured(6).toInt());
            if (day.isValid() && time.isValid())
                date = QDateTime(day, time);
        }
    }
    if (!date.isValid())
        return std::unexpected(failure(u"No date found. Try something like 2026-09-28 18:30."_qs));
    return QString::number(date.toMSecsSinceEpoch() / 1000);
}

TextRecipeResult convertBase(const QString& text, int from, int to) {
    static const QRegularExpression separators(u"[\\s,]+"_qs, QRegularExpression::UseUnicodePropertiesOption);
    const QStringList tokens = text.split(separators, Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return std::unexpected(failure(u"There's no number here."_qs));
    QStringList out;
    for (const QString& token : tokens) {
        QString digits = token.toLower();
        if (from == 16 && digits.startsWith(u"0x"))
            digits = digits.mid(2);
        const QString body = digits.startsWith(u'+') || digits.startsWith(u'-') ? digits.mid(1) : digits;
        const bool allDigits = !body.isEmpty() && std::all_of(body.begin(), body.end(), [from](QChar c) {
            return (c >= u'0' && c <= u'9') || (from == 16 && c >= u'a' && c <= u'f');
        });
        bool ok = false;
        const qint64 value = allDigits ? digits.toLongLong(&ok, from) : 0;
        if (!ok)
            return std::unexpected(failure(u"\u201C"_qs + token + u"\u201D isn't a "_qs +
                                           (from == 16 ? u"hex"_qs : u"whole"_qs) + u" number."_qs));
        const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
        const QString written = (value < 0 ? u"-"_qs : QString()) + QString::number(magnitude, to).toUpper();
        out.append(to == 16 ? u"0x"_qs + written : written);
    }
    return out.join(u'\n');
}

TextRecipeResult countText(const QString& text) {
    const QStringList chars = characters(text);
    const qsizetype nonBlank = std::count_if(chars.begin(), chars.end(), [](const QString& c) {
        return !isWhitespaceOrNewline(firstScalar(c)) && c != u"\r\n";
    });
    qsizetype words = 0;
    bool inWord = false;
    for (const uint s : text.toUcs4()) {
        const bool blank = isWhitespaceOrNewline(s);
        if (!blank && !inWord)
            ++words;
        inWord = !blank;
    }
    static const QRegularExpression enders(u"[.!?]"_qs);
    qsizetype sentences = 0;
    for (const QString& piece : text.split(enders))
        if (!trimWhitespaceAndNewlines(piece).isEmpty())
            ++sentences;
    const qsizetype minutes = std::max<qsizetype>(1, (words + 229) / 230);
    return u"Characters: %1\nWithout spaces: %2\nWords: %3\nSentences: %4\nLines: %5\nReading time: about %6 min"_qs
        .arg(chars.size())
        .arg(nonBlank)
        .arg(words)
        .arg(sentences)
        .arg(lines(text).size())
        .arg(minutes);
}

// ---- numbers and hash

TextRecipeResult newUUID(const QString&) {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

TextRecipeResult digest(const QString& text, QCryptographicHash::Algorithm algorithm) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), algorithm).toHex());
}

} // namespace talvorn::textrecipe
