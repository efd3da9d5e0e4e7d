#pragma once

#include <QList>
#include <QString>

namespace talvorn {

// The emoji that are shown as emoji by default (Unicode Emoji_Presentation), each with its Unicode
// name in lower case, from the blocks of pictographs, emoticons, transport, supplemental symbols,
// symbols and dingbats, in block order and ascending within each. Built once on first use; read-only
// afterwards, so any thread may search it.
class EmojiCatalog final {
public:
    struct Entry {
        QString emoji;
        QString name;
        bool operator==(const Entry&) const = default;
    };

    EmojiCatalog() = delete;

    static const QList<Entry>& entries();
    // At most `limit` entries in rank order: names that begin with the query or have a word that does,
    // then names that contain it elsewhere, each group in catalogue order. An empty query gives a
    // fixed list of popular emoji.
    static QList<Entry> search(const QString& query, int limit);
};

} // namespace talvorn
