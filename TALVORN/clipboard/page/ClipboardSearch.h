#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

namespace talvorn {

// The search of the clipboard page, done once per keystroke over the whole history: each record's
// searchable text (title, content, source application's name and identifier) is folded once and kept
// by record id, so typing only folds the query. Matches exactly as ClipboardEntry::matches. One index
// lives with each controller (`of`), so a page shown again does not fold the history again. Main thread.
class ClipboardSearch final : public QObject {
    Q_OBJECT

public:
    struct Result {
        // The first `limit` matching records, in the order given.
        QList<ClipboardEntry> shown;
        // Whether more records than `limit` match.
        bool hasMore = false;
    };

    explicit ClipboardSearch(QObject* parent = nullptr);
    // The index kept with `owner`, made on first use.
    static ClipboardSearch& of(QObject& owner);

    // The query's words, folded, in UTF-8; none for a query without words (which matches everything).
    static QList<QByteArray> words(const QString& query);
    // Folded forms of the non-ASCII runs met so far: words repeat, and normalising is what costs.
    using RunCache = QHash<QString, QByteArray>;
    // ClipboardText::folded in UTF-8, faster on the ASCII that most copies are made of.
    static QByteArray folded(const QString& text, RunCache* cache = nullptr);

    // Keeps the folded text of exactly the given records: new ones are folded, gone ones forgotten.
    void update(const QList<ClipboardEntry>& records);
    // Folds what `records` add on the thread pool, so that the first search finds it done; a search
    // before then folds what it still lacks itself.
    void prepare(const QList<ClipboardEntry>& records);
    bool isPreparing() const { return m_preparing > 0; }
    bool matches(const ClipboardEntry& entry, const QList<QByteArray>& words);
    // Filters `records` (already ordered) by `query` and cuts the list at `limit`.
    Result filter(const QList<ClipboardEntry>& records, const QString& query, qsizetype limit);

private:
    struct Folded {
        QString title;
        qsizetype contentSize = 0;
        // UTF-8: half the bytes to scan, and a UTF-8 substring is a substring of the text.
        QByteArray text;
    };
    static Folded fold(const ClipboardEntry& entry, RunCache* cache = nullptr);
    static bool isCurrent(const Folded& folded, const ClipboardEntry& entry);
    const QByteArray& foldedText(const ClipboardEntry& entry);

    QHash<QUuid, Folded> m_folded;
    int m_preparing = 0;
};

} // namespace talvorn
