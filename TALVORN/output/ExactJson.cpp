/*
 * Reads JSON text into a tree of ExactJson values, and converts integers and quotes strings
 * without loss. Parsing is one recursive descent: document calls parseValue, which looks at the
 * next character and goes on to parseString or parseNumber, or back into itself for members and
 * elements. A number stays a literal until signedInteger or unsignedInteger converts it, so its
 * range is checked against the type the caller asks for. A failure at any depth passes up as an
 * empty optional, with no partial tree.
 */
#include "TALVORN/output/ExactJson.h"

#include <charconv>

namespace talvorn {

namespace {

// Nesting beyond this is refused rather than recursed into: stored records are two levels deep.
constexpr int maximumDepth = 64;

// Walks the text once with a single cursor, m_at, that only moves forward. A parse method that
// fails may leave it in the middle of a token, so its failure ends the whole parse. takes and
// literal differ: when they answer false the token is still there to be tried as something else.
class Parser {
public:
    explicit Parser(const QByteArray& text)
        : m_text(text)
    {
    }

    std::optional<ExactJson> document()
    {
        auto value = parseValue(0);
        skipSpace();
        if (!value || m_at != m_text.size())
            return std::nullopt;
        return value;
    }

private:
    void skipSpace()
    {
        while (m_at < m_text.size()) {
            const char c = m_text[m_at];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_at;
        }
    }

    // Takes `mark` when it is the next character after white space.
    bool takes(char mark)
    {
        skipSpace();
        if (m_at >= m_text.size() || m_text[m_at] != mark)
            return false;
        ++m_at;
        return true;
    }

    // Looks for no word boundary: in "truex" the word matches and the x is left for the caller,
    // which finds no comma, bracket or end there and fails. Near the end of the text mid gives a
    // shorter piece, which does not match.
    bool literal(const char* word)
    {
        const QByteArray expected(word);
        if (m_text.mid(m_at, expected.size()) != expected)
            return false;
        m_at += expected.size();
        return true;
    }

    std::optional<ExactJson> parseValue(int depth)
    {
        // The outermost value has depth 0, so a value at depth 64 is still read and one at 65 is
        // refused. This bounds the recursion.
        if (depth > maximumDepth)
            return std::nullopt;
        skipSpace();
        if (m_at >= m_text.size())
            return std::nullopt;
        ExactJson value;
        const char c = m_text[m_at];
        if (c == '{') {
            ++m_at;
            value.type = ExactJson::Type::object;
            if (takes('}'))
                return value;
            for (;;) {
                // parseString expects the quote right at the cursor, so white space has to go
                // first. After a comma another key must follow, so {"a":1,} fails here.
                skipSpace();
                auto key = parseString();
                if (!key || !takes(':'))
                    return std::nullopt;
                auto member = parseValue(depth + 1);
                if (!member)
                    return std::nullopt;
                // Assigning through the index lets a repeated key replace the earlier value, where
                // an insert would keep the first.
                value.object[*key] = std::move(*member);
                if (takes(','))
                    continue;
                if (takes('}'))
                    return value;
                return std::nullopt;
            }
        }
        if (c == '[') {
            ++m_at;
            value.type = ExactJson::Type::array;
            if (takes(']'))
                return value;
            for (;;) {
                // A trailing comma fails here, as in [1,]: the closing bracket starts no value.
                auto element = parseValue(depth + 1);
                if (!element)
                    return std::nullopt;
                value.array.append(std::move(*element));
                if (takes(','))
                    continue;
                if (takes(']'))
                    return value;
                return std::nullopt;
            }
        }
        if (c == '"') {
            auto text = parseString();
            if (!text)
                return std::nullopt;
            value.type = ExactJson::Type::string;
            value.string = *text;
            return value;
        }
        if (literal("true")) {
            value.type = ExactJson::Type::boolean;
            value.boolean = true;
            return value;
        }
        if (literal("false")) {
            value.type = ExactJson::Type::boolean;
            return value;
        }
        // A new value already has type null, so nothing needs setting.
        if (literal("null"))
            return value;
        // Whatever is left must be a number; a stray character fails there for want of a digit.
        return parseNumber();
    }

    // Checks the number's grammar and keeps its literal without converting it: -12.50e3 stays
    // those eight characters.
    std::optional<ExactJson> parseNumber()
    {
        const qsizetype start = m_at;
        auto digits = [this] {
            const qsizetype from = m_at;
            while (m_at < m_text.size() && m_text[m_at] >= '0' && m_text[m_at] <= '9')
                ++m_at;
            return m_at - from;
        };
        if (m_at < m_text.size() && m_text[m_at] == '-')
            ++m_at;
        // A leading zero stands alone. For 01 the 0 is taken as the number and the 1 stays behind,
        // where the caller expects a comma, bracket or end and fails.
        if (m_at < m_text.size() && m_text[m_at] == '0')
            ++m_at;
        else if (digits() == 0)
            return std::nullopt;
        if (m_at < m_text.size() && m_text[m_at] == '.') {
            ++m_at;
            if (digits() == 0)
                return std::nullopt;
        }
        if (m_at < m_text.size() && (m_text[m_at] == 'e' || m_text[m_at] == 'E')) {
            ++m_at;
            if (m_at < m_text.size() && (m_text[m_at] == '+' || m_text[m_at] == '-'))
                ++m_at;
            if (digits() == 0)
                return std::nullopt;
        }
        ExactJson value;
        value.type = ExactJson::Type::number;
        value.number = m_text.mid(start, m_at - start);
        return value;
    }

    // Builds one UTF-16 unit four bits at a time: 00e9 goes 0, 0, 14, then 14 × 16 + 9 = 233. Both
    // letter cases are accepted.
    std::optional<unsigned> hex4()
    {
        if (m_at + 4 > m_text.size())
            return std::nullopt;
        unsigned result = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_at++];
            result <<= 4;
            if (c >= '0' && c <= '9')
                result |= unsigned(c - '0');
            else if (c >= 'a' && c <= 'f')
                result |= unsigned(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                result |= unsigned(c - 'A' + 10);
            else
                return std::nullopt;
        }
        return result;
    }

    std::optional<QString> parseString()
    {
        if (m_at >= m_text.size() || m_text[m_at] != '"')
            return std::nullopt;
        ++m_at;
        QByteArray utf8;
        QString result;
        auto flush = [&] {
            result += QString::fromUtf8(utf8);
            utf8.clear();
        };
        while (m_at < m_text.size()) {
            const char c = m_text[m_at++];
            if (c == '"') {
                flush();
                // An escape may name half of a surrogate pair alone: no text, and nothing UTF-8 can write
                // back as it was read.
                if (!QStringView(result).isValidUtf16())
                    return std::nullopt;
                return result;
            }
            // Raw control characters are refused. Without the cast, bytes from 0x80 up would be
            // negative where char is signed, and non-ASCII text would be refused too.
            if (static_cast<unsigned char>(c) < 0x20)
                return std::nullopt;
            if (c != '\\') {
                utf8.append(c);
                continue;
            }
            if (m_at >= m_text.size())
                return std::nullopt;
            const char e = m_text[m_at++];
            switch (e) {
            case '"': utf8.append('"'); break;
            case '\\': utf8.append('\\'); break;
            case '/': utf8.append('/'); break;
            case 'b': utf8.append('\b'); break;
            case 'f': utf8.append('\f'); break;
            case 'n': utf8.append('\n'); break;
            case 'r': utf8.append('\r'); break;
            case 't': utf8.append('\t'); break;
            case 'u': {
                const auto unit = hex4();
                if (!unit)
                    return std::nullopt;
                flush();
                result += QChar(char16_t(*unit));
                break;
            }
            default:
                return std::nullopt;
            }
        }
        // The text ended before the closing quote.
        return std::nullopt;
    }

    // Held by reference, so the text must outlive the parser; parse creates and uses the parser
    // within one expression.
    const QByteArray& m_text;
    qsizetype m_at = 0;
};

// Judges the spelling, not the value: 1.0 and 1e3 are whole numbers but do not pass.
bool plainInteger(const QByteArray& number)
{
    return !number.isEmpty() && !number.contains('.') && !number.contains('e') && !number.contains('E');
}

} // namespace

std::optional<ExactJson> ExactJson::parse(const QByteArray& text)
{
    return Parser(text).document();
}

std::optional<qint64> ExactJson::signedInteger() const
{
    if (type != Type::number || !plainInteger(number))
        return std::nullopt;
    qint64 result = 0;
    const auto [end, error] = std::from_chars(number.constBegin(), number.constEnd(), result);
    // Overflow comes back as an error: 9223372036854775807 passes and 9223372036854775808 does
    // not. The end check makes sure the whole literal was used.
    if (error != std::errc() || end != number.constEnd())
        return std::nullopt;
    return result;
}

std::optional<quint64> ExactJson::unsignedInteger() const
{
    // Refusing the sign also refuses -0, which signedInteger reads as 0.
    if (type != Type::number || !plainInteger(number) || number.startsWith('-'))
        return std::nullopt;
    quint64 result = 0;
    const auto [end, error] = std::from_chars(number.constBegin(), number.constEnd(), result);
    if (error != std::errc() || end != number.constEnd())
        return std::nullopt;
    return result;
}

// Works on UTF-8 bytes: quotes, backslashes and control characters are escaped, and bytes from
// 0x80 up pass unchanged, so non-ASCII text stays readable.
QByteArray ExactJson::quoted(const QString& text)
{
    QByteArray out("\"");
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.append('\\').append(c);
        } else if (byte < 0x20) {
            out.append(QByteArray("\\u00") + QByteArray::number(byte, 16).rightJustified(2, '0'));
        } else {
            out.append(c);
        }
    }
    out.append('"');
    return out;
}

} // namespace talvorn
