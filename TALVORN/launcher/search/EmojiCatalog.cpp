/*
 * Builds a table of emoji and their names from ICU's character data and searches it by plain
 * substring. build() walks fixed code point ranges once, and search() scans the resulting list in
 * order, which makes catalogue order the tie-break within each rank.
 */
#include "TALVORN/launcher/search/EmojiCatalog.h"

#include <unicode/uchar.h>

namespace talvorn {

namespace {

QList<EmojiCatalog::Entry> build() {
    static constexpr std::pair<char32_t, char32_t> ranges[] = {
        {0x1F300, 0x1F5FF}, {0x1F600, 0x1F64F}, {0x1F680, 0x1F6FF}, {0x1F900, 0x1F9FF},
        {0x1FA70, 0x1FAFF}, {0x2600, 0x26FF},   {0x2700, 0x27BF},
    };
    QList<EmojiCatalog::Entry> entries;
    for (const auto& [first, last] : ranges) {
        for (char32_t c = first; c <= last; ++c) {
            if (!u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION))
                continue;
            char name[128];
            UErrorCode status = U_ZERO_ERROR;
            const int32_t length = u_charName(UChar32(c), U_UNICODE_CHAR_NAME, name, sizeof name, &status);
            // A character without a name, or with one too long for the buffer, is left out, since
            // search() could not find it by name.
            if (U_FAILURE(status) || length <= 0)
                continue;
            entries.append({QString::fromUcs4(&c, 1), QString::fromLatin1(name, length).toLower()});
        }
    }
    return entries;
}

} // namespace

const QList<EmojiCatalog::Entry>& EmojiCatalog::entries() {
    static const QList<Entry> catalogue = build();
    return catalogue;
}

QList<EmojiCatalog::Entry> EmojiCatalog::search(const QString& query, int limit) {
    QList<Entry> result;
    if (limit <= 0)
        return result;
    if (query.isEmpty()) {
        static const char32_t popular[] = {0x1F600, 0x1F602, 0x1F60D, 0x1F44D, 0x1F64F, 0x1F389, 0x2764, 0x1F525};
        for (const char32_t c : popular) {
            const QString emoji = QString::fromUcs4(&c, 1);
            // Looking each one up in the catalogue supplies its name and keeps the order of the
            // popular list.
            for (const Entry& entry : entries())
                if (entry.emoji == emoji && result.size() < limit)
                    result.append(entry);
        }
        return result;
    }
    // Names are lower case and the comparison is case-sensitive, so the query has to be lower case
    // too. For "face", both "face with tears of joy" and "grinning face" rank first; for "ace"
    // they land in elsewhere.
    const QString wordStart = QLatin1Char(' ') + query;
    QList<Entry> elsewhere;
    for (const Entry& entry : entries()) {
        if (entry.name.startsWith(query) || entry.name.contains(wordStart))
            result.append(entry);
        else if (entry.name.contains(query))
            elsewhere.append(entry);
    }
    result += elsewhere;
    if (result.size() > limit)
        result.resize(limit);
    return result;
}

} // namespace talvorn
