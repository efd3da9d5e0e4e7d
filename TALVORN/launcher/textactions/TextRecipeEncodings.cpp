// The encode and format recipes: Base64, URL, HTML, JSON and hex escapes, ROT13 and defanging;
// JSON, XML, CSV, query strings and JWTs read and written again.
#include "TALVORN/launcher/textactions/TextRecipeConversions.h"

#include "TALVORN/launcher/textactions/TextRecipeCharacters.h"

#include <QDateTime>
#include <QLocale>
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

namespace talvorn::textrecipe {

namespace {

// Appends `text` to `out` as a quoted JSON string, one UTF-16 unit at a time. Quotes, backslashes
// and control characters are escaped, while everything from U+0020 up, such as accented letters
// and surrogate pairs, is copied through. writeJson uses it for both keys and values, and
// jsonEscape borrows it for bare text.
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

// Thrown by readJson's parse callback and caught there, so it doesn't leave that function.
struct JsonTooDeep {};

// Written in the recipes' own form: two-space indentation, " : " between a key and its value, slashes
// unescaped, integers exactly as read.
void writeJson(QString& out, const Json& value, bool pretty, bool sorted, int depth) {
    // Items sit one level deeper than the bracket that closes them: at depth 1, `indent` is four
    // spaces and `closing` two. Both are empty in compact form, so the same appends serve both
    // layouts.
    const QString indent = pretty ? QString(2 * (depth + 1), u' ') : QString();
    const QString closing = pretty ? QString(2 * depth, u' ') : QString();
    if (value.is_string()) {
        writeJsonString(out, fromUtf8(value.get_ref<const std::string&>()));
    } else if (value.is_array()) {
        // Empty lists and objects return early, so they stay on one line as [] or {} even in the
        // pretty form.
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
        // Collects pointers to the keys, so sorting reorders only this list and leaves the const
        // `value` as it was read. The pointers refer to strings owned by `value`, which outlives
        // the loop below.
        std::vector<const std::string*> keys;
        for (auto it = value.begin(); it != value.end(); ++it)
            keys.push_back(&it.key());
        // Keys compare by their UTF-8 bytes and not by the user's locale, so "Z" comes before "a".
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
        // Only numbers, true, false and null get here, and the library's own dump writes them on
        // one line.
        out += fromUtf8(value.dump());
    }
}

// Starts writeJson at depth 0 on an empty string. Sorting is on unless the caller says otherwise:
// reformatJSON passes its own choice, while the CSV, query and JWT recipes take the default and so
// give keys in sorted order.
QString writtenJson(const Json& value, bool pretty, bool sorted = true) {
    QString out;
    writeJson(out, value, pretty, sorted, 0);
    return out;
}

// `fragments` accepts a bare string, number, true, false or null at the top.
std::optional<Json> readJson(const QString& text, bool fragments) {
    const QByteArray bytes = text.toUtf8();
    try {
        // The parser calls this as it goes, so a document that is too deep stops the parse before
        // it is read to its end. It throws because returning false would merely drop the value and
        // carry on, giving back a document with parts left out.
        Json value = Json::parse(bytes.begin(), bytes.end(), [](int depth, Json::parse_event_t, Json&) {
            if (depth > kJsonDepthLimit)
                throw JsonTooDeep{};
            return true;
        });
        // A bare value parses well, so callers that need a list or an object have it turned down
        // here. unescapeJSON and reformatJSON pass `fragments` as true and do get it.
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

// A bare 42 or "text" answers false, though reformatJSON would accept it.
bool readsAsJsonDocument(const QString& text) { return readJson(text, false).has_value(); }

// ---- encode

TextRecipeResult base64(const QString& text) { return QString::fromLatin1(text.toUtf8().toBase64()); }

// Takes both the standard and the URL alphabet by mapping - to + and _ to /, then pads to a
// multiple of four. QByteArray::fromBase64 skips characters outside the alphabet by default, so
// the failure comes from decoded bytes that validUtf8 turns down, not from stray characters.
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

// Percent-encodes code point by code point, so a character outside the BMP is encoded from its
// whole UTF-8 form and not from two surrogate halves.
TextRecipeResult urlEncode(const QString& text) {
    QString out;
    const QList<uint> scalars = text.toUcs4();
    for (const uint s : scalars) {
        if (s >= 0xD800 && s <= 0xDFFF)
            return text; // an unpaired surrogate has no UTF-8 bytes to encode
        // Letters, marks and numbers of every script pass unchanged, not just the ASCII ones,
        // along with - . _ and ~. So "é" stays as it is, a space becomes %20, and "€", a symbol,
        // becomes %E2%82%AC.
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

// Decodes into bytes first and reads them as UTF-8 only at the end, because one character may span
// several escapes. It never fails: a malformed escape, or bytes that validUtf8 rejects, gives back
// the original text whole, with its plus signs intact.
TextRecipeResult urlDecode(const QString& text) {
    // Plus signs must turn into spaces before the escapes are decoded. Done afterwards, a real
    // plus written as %2B would be lost too.
    const QByteArray bytes = QString(text).replace(u'+', u' ').toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '%') {
            out += bytes[i];
            continue;
        }
        bool ok = false;
        const int value = i + 2 < bytes.size() ? bytes.mid(i + 1, 2).toInt(&ok, 16) : 0;
        // toInt alone isn't enough, since it also accepts a sign or leading space, as in "%-5".
        // Checking `ok` first matters: near the end of the text it is still false, which keeps the
        // two index reads within bounds.
        if (!ok || !isxdigit(uchar(bytes[i + 1])) || !isxdigit(uchar(bytes[i + 2])))
            return text;
        out += char(value);
        i += 2;
    }
    return validUtf8(out).value_or(text);
}

TextRecipeResult htmlEncode(const QString& text) {
    QString out = text;
    // The ampersand has to go first. Replaced later, it would also hit the entities just written,
    // turning < into &amp;lt; instead of &lt;.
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
    // Drops the quotes that writeJsonString put around the text. Both are always there, so empty
    // input gives an empty result.
    return out.mid(1, out.size() - 2);
}

TextRecipeResult unescapeJSON(const QString& text) {
    QString body = text;
    // A JSON string can't hold a raw line break, so each one is written as an escape first and
    // comes back as a line break from the parser. Without this, text of several lines would be
    // refused.
    body.replace(u'\n', u"\\n"_qs);
    const auto value = readJson(u'"' + body + u'"', true);
    if (!value || !value->is_string())
        return std::unexpected(failure(u"This has a broken escape, like a lone \\."_qs));
    return fromUtf8(value->get_ref<const std::string&>());
}

// Writes the UTF-8 bytes as lowercase pairs parted by spaces, so "Hi" gives "48 69", which
// decodeHex reads back.
TextRecipeResult hexEncode(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toHex(' '));
}

TextRecipeResult decodeHex(const QString& text) {
    // The prefixes go before the filter below, which would drop only the x and leave a stray 0 for
    // each. "0x48 0x69" becomes "4869" and then "Hi"; lowering the case first catches 0X too.
    QString digits = text.toLower().remove(u"0x"_qs);
    // isxdigit is defined only for values that fit an unsigned char, so characters beyond ASCII
    // are passed as 0 and removed.
    digits.removeIf([](QChar c) { return !isxdigit(c.unicode() < 128 ? c.unicode() : 0); });
    if (digits.isEmpty() || digits.size() % 2 != 0)
        return std::unexpected(failure(u"Hex needs pairs of 0\u20139 and a\u2013f."_qs));
    const auto decoded = validUtf8(QByteArray::fromHex(digits.toLatin1()));
    if (!decoded)
        return std::unexpected(failure(u"These bytes aren't text."_qs));
    return *decoded;
}

// Turns ASCII letters 13 places and wraps at 26, so "n" (13 + 13 = 26, which wraps to 0) becomes
// "a". Running it twice restores the text, and other characters are untouched.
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

// The match is case-sensitive: "https" becomes "hxxps" while "HTTP" stays. Every dot is bracketed,
// including those in ordinary sentences, and a second run would bracket them again.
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

// Streams tokens from the reader straight to the writer, without building a tree. The output is
// returned only if the reader reached the end without an error, so half-written XML is never
// handed back.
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

// Splits one row in a single pass, where a quote switches quoting on or off and separators count
// only outside it. A doubled quote inside a quoted field stands for one quote: a,"b,""c""" gives
// the fields a and b,"c". The last field is added after the loop, so an empty line gives one empty
// field.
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
    // The header row alone picks the separator: any tab wins, then semicolons if they outnumber
    // commas. A tie, or none of them, means comma.
    const QChar separator = first.contains(u'\t')                           ? QChar(u'\t')
                            : first.count(u';') > first.count(u',') ? QChar(u';')
                                                                            : QChar(u',');
    const QStringList header = parseCSVLine(first, separator);
    if (header.size() <= 1 && rows.size() == 1)
        return std::unexpected(failure(u"A table needs a header row and at least one row."_qs));
    Json objects = Json::array();
    // The header sets the shape of each object: missing fields become empty strings, fields past
    // the header are dropped, and a repeated column name keeps its last value. Values all stay
    // strings, so 1 is written as "1".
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
        // New columns are added object by object, sorted within each one. [{"b":1,"a":2},{"c":3}]
        // gives a, b, c, and an object read later can only add columns at the end.
        std::sort(keys.begin(), keys.end());
        for (const std::string& key : keys)
            if (const QString column = fromUtf8(key); !columns.contains(column))
                columns.append(column);
    }
    // Quotes a cell only when it holds a comma, a quote or a line feed, and doubles the quotes
    // inside: a"b becomes "a""b". Column names go through it as well.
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
            // A missing key and a null both give an empty cell, which keeps the row lined up with
            // the header. Nested lists and objects go in as compact JSON.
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
        // Splitting at the first = happens before decoding, so an escaped %26 or %3D stays part of
        // its name or value. Later = signs belong to the value, and an item without one gets an
        // empty value.
        const qsizetype equals = item.indexOf(u'=');
        const auto decoded = [](const QString& part) {
            return QUrl::fromPercentEncoding(part.toUtf8());
        };
        const QString name = decoded(equals < 0 ? item : item.left(equals));
        const QString value = equals < 0 ? QString() : decoded(item.mid(equals + 1));
        Json& entry = object[name.toStdString()];
        // Looking up a new name inserts a null, and since stored values are strings or lists, null
        // marks the first sighting. The second turns the string into a list and later ones append:
        // a=1&a=2&a=3 gives "a" : ["1", "2", "3"].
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
    // Only the first two parts are read, so a token whose signature is empty passes this check.
    if (pieces.size() < 2)
        return std::unexpected(failure(u"A JWT has three parts separated by dots."_qs));
    // Turns one part into JSON: URL alphabet to standard, padding, Base64, UTF-8, then parsing.
    // Unlike unbase64, it stops at a character that isn't Base64, and a failure at any step gives
    // an empty result.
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
    // The claims may be a list, so `exp` is looked up only in an object. The bound keeps the step
    // to milliseconds within qint64, as 9.0e12 seconds become at most 9.0e15. An `exp` that is
    // missing, not a number or out of bounds just leaves the expiry line out.
    if (const auto exp = claims->is_object() ? claims->find("exp") : claims->end();
        exp != claims->end() && exp->is_number() && std::abs(exp->get<double>()) < 9.0e12) {
        const QDateTime expires = QDateTime::fromMSecsSinceEpoch(qint64(exp->get<double>() * 1000.0));
        const QLocale locale;
        out += u"\n\nExpires "_qs + locale.toString(expires.date(), u"MMM d, yyyy"_qs) + u' ' +
               locale.toString(expires.time(), QLocale::ShortFormat);
    }
    return out + u"\n\n(The signature isn't checked.)"_qs;
}

} // namespace talvorn::textrecipe
