#include "TALVORN/clipboard/store/ClipboardJsonWriter.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace talvorn {
namespace {

// The bytes a JSON string cannot hold as they are.
constexpr std::array<bool, 256> needsEscape = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[std::size_t(c)] = true;
    table['"'] = true;
    table['\\'] = true;
    return table;
}();

// True when one of the eight bytes is below 0x20, a quote or a backslash (and, harmlessly, for some
// bytes from 0x80 on, which the byte-wise check then lets through).
bool mayNeedEscape(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto hasZero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
    const std::uint64_t control = (word - ones * 0x20) & ~word & highs;
    return (control | hasZero(word ^ (ones * '"')) | hasZero(word ^ (ones * '\\'))) != 0;
}

} // namespace

void ClipboardJsonWriter::string(const QString& text)
{
    // QString's UTF-8 form is always well formed (a lone surrogate becomes U+FFFD), so its bytes from
    // U+0080 on go out unchanged, as the library writes valid UTF-8.
    const QByteArray utf8 = text.toUtf8();
    string(std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void ClipboardJsonWriter::string(std::string_view utf8)
{
    static constexpr char hex[] = "0123456789abcdef";
    m_text.append('"');
    const char* run = utf8.data();
    const char* const end = run + utf8.size();
    const char* at = run;
    while (at != end) {
        // Eight bytes at a time while none of them needs escaping: texts are mostly plain.
        if (end - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            if (!mayNeedEscape(word)) {
                at += 8;
                continue;
            }
        }
        const auto byte = static_cast<unsigned char>(*at++);
        if (!needsEscape[byte])
            continue;
        m_text.append(run, at - 1 - run);
        run = at;
        switch (byte) {
        case '"': m_text.append("\\\"", 2); break;
        case '\\': m_text.append("\\\\", 2); break;
        case '\b': m_text.append("\\b", 2); break;
        case '\t': m_text.append("\\t", 2); break;
        case '\n': m_text.append("\\n", 2); break;
        case '\f': m_text.append("\\f", 2); break;
        case '\r': m_text.append("\\r", 2); break;
        default: {
            const char escaped[] = {'\\', 'u', '0', '0', hex[byte >> 4], hex[byte & 0xF]};
            m_text.append(escaped, 6);
        }
        }
    }
    m_text.append(run, end - run);
    m_text.append('"');
}

void ClipboardJsonWriter::integer(qint64 value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, result.ptr - digits);
}

void ClipboardJsonWriter::unsignedInteger(quint64 value)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    m_text.append(digits, result.ptr - digits);
}

void ClipboardJsonWriter::number(double value)
{
    // The library's own float form ("1.0", "1e+20", null for what JSON cannot hold): one value is
    // cheap, and the saved text must not depend on which writer made it.
    const std::string text = nlohmann::json(value).dump();
    m_text.append(text.data(), qsizetype(text.size()));
}

} // namespace talvorn
