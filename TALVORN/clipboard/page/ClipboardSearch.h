#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace talvorn {

// The search of the clipboard page, done once per keystroke over the whole history: each record's
// searchable text (title, content, source application's name and identifier) is folded once and kept
// by record id, so typing only folds the query. Matches exactly as ClipboardEntry::matches. Main thread.
class ClipboardSearch final {
public:
    struct Result {
        // The first `limit` matching records, in the order given.
        QList<ClipboardEntry> shown;
        // Whether more records than `limit` match.
        bool hasMore = false;
    };

    // The query's words, folded; none for a query without words (which matches everything).
    static QStringList words(const QString& query);

    // Keeps the folded text of exactly the given records: new ones are folded, gone ones forgotten.
    void update(const QList<ClipboardEntry>& records);
    bool matches(const ClipboardEntry& entry, const QStringList& words);
    // Filters `records` (already ordered) by `query` and cuts the list at `limit`.
    Result filter(const QList<ClipboardEntry>& records, const QString& query, qsizetype limit);

private:
    struct Folded {
        QString title;
        qsizetype contentSize = 0;
        QString text;
    };
    const QString& folded(const ClipboardEntry& entry);

    QHash<QUuid, Folded> m_folded;
};

} // namespace talvorn
