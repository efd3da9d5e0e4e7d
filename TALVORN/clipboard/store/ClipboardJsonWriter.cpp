#include "TALVORN/clipboard/store/ClipboardJsonWriter.h"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Writes `count` (8 or 16) UTF-16 units as single bytes when all are from U+0020 to U+007F and none is a
// quote or a backslash, and answers whether it did: most of a saved library is such text.
#if defined(__SSE2__)
bool copyPlainAscii(const char16_t* at, char* out)
{
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 8));
    // Unsigned "unit - 0x20 > 0x5F" by the signed comparison of the values shifted by 0x8000.
    const __m128i base = _mm_set1_epi16(0x20);
    const __m128i flip = _mm_set1_epi16(short(0x8000));
    const __m128i limit = _mm_set1_epi16(short(0x5F ^ 0x8000));
    const __m128i quote = _mm_set1_epi16('"');
    const __m128i backslash = _mm_set1_epi16('\\');
    const auto bad = [&](__m128i v) {
        const __m128i outside = _mm_cmpgt_epi16(_mm_xor_si128(_mm_sub_epi16(v, base), flip), limit);
        return _mm_or_si128(outside, _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash)));
    };
    if (_mm_movemask_epi8(_mm_or_si128(bad(low), bad(high))) != 0)
        return false;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(low, high));
    return true;
}
constexpr int plainRun = 16;
#else
bool copyPlainAscii(const char16_t* at, char* out)
{
    std::uint64_t words[2];
    std::memcpy(words, at, 16);
    constexpr std::uint64_t lanes = 0x0001000100010001ULL;
    constexpr std::uint64_t highs = 0x8000800080008000ULL;
    // Per 16-bit lane: a lane at or above 0x80 sets a bit outside the low seven, one below 0x20 or
    // equal to a quote or a backslash makes the lane test below borrow into its top bit.
    const auto hasZero = [](std::uint64_t v) { return (v - lanes) & ~v & highs; };
    for (const std::uint64_t word : words) {
        if (word & (lanes * 0xFF80))
            return false;
        const std::uint64_t control = (word - lanes * 0x20) & ~word & highs;
        if (control | hasZero(word ^ (lanes * '"')) | hasZero(word ^ (lanes * '\\')))
            return false;
    }
    for (int i = 0; i < 8; ++i)
        out[i] = char(at[i]);
    return true;
}
constexpr int plainRun = 8;
#endif

} // namespace

void ClipboardJsonWriter::string(const QString& text)
{
    // Straight from UTF-16 to escaped UTF-8 through a small block, without the text's UTF-8 copy,
    // byte for byte what the JSON library writes of QString's UTF-8 form. A pair split by the block's
    // end has its second half read past `stop`.
    static constexpr char hex[] = "0123456789abcdef";
    constexpr qsizetype blockChars = 2'048;
    char block[blockChars * 6 + 16];
    const auto* at = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = at + text.size();
    m_text.append('"');
    while (at != end) {
        char* out = block;
        const char16_t* const stop = at + std::min<qsizetype>(blockChars, end - at);
        while (at < stop) {
            if (stop - at >= plainRun && copyPlainAscii(at, out)) {
                out += plainRun;
                at += plainRun;
                continue;
            }
            const char32_t c = *at++;
            if (c < 0x80) {
                if (!needsEscape[c]) {
                    *out++ = char(c);
                    continue;
                }
                *out++ = '\\';
                switch (c) {
                case '"': *out++ = '"'; break;
                case '\\': *out++ = '\\'; break;
                case '\b': *out++ = 'b'; break;
                case '\t': *out++ = 't'; break;
                case '\n': *out++ = 'n'; break;
                case '\f': *out++ = 'f'; break;
                case '\r': *out++ = 'r'; break;
                default:
                    *out++ = 'u';
                    *out++ = '0';
                    *out++ = '0';
                    *out++ = hex[c >> 4];
                    *out++ = hex[c & 0xF];
                }
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                // A lone surrogate becomes "?", as QString's own UTF-8 conversion makes it.
                if (c >= 0xDC00 || at == end || *at < 0xDC00 || *at > 0xDFFF) {
                    *out++ = '?';
                    continue;
                }
                const char32_t point = 0x10000 + ((c - 0xD800) << 10) + (char32_t(*at++) - 0xDC00);
                *out++ = char(0xF0 | (point >> 18));
                *out++ = char(0x80 | ((point >> 12) & 0x3F));
                *out++ = char(0x80 | ((point >> 6) & 0x3F));
                *out++ = char(0x80 | (point & 0x3F));
            } else {
                *out++ = char(0xE0 | (c >> 12));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            }
        }
        m_text.append(block, out - block);
    }
    m_text.append('"');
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
