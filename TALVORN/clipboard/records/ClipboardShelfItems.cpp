/*
 * Turns clipboard records into Shelf items, all or nothing. The records are checked first, then
 * the items are built, and last the Shelf is asked about each one. The first failure drops
 * everything built so far and returns its sentence.
 */
#include "TALVORN/clipboard/records/ClipboardShelfItems.h"

#include "TALVORN/vocabulary/ShelfError.h"
#include "TALVORN/vocabulary/ShelfHandOff.h"

#include <QFileInfo>
#include <QSet>
#include <QTextBoundaryFinder>

namespace talvorn {

namespace {

// The first 100 user-perceived characters.
QString cut(const QString& title) {
    // Counting by grapheme keeps an emoji or a letter with combining marks whole, where cutting by
    // QChar could split it.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    qsizetype count = 0;
    qsizetype end = 0;
    // At the end of the text toNextBoundary() gives -1 with the count still below the limit, so a
    // short title returns whole and that -1 is never used as a length. A 150-character title stops
    // at 100, with end just after the hundredth.
    while (count < ShelfHandOffItem::titleLimit && (end = finder.toNextBoundary()) >= 0)
        ++count;
    return count < ShelfHandOffItem::titleLimit ? title : title.left(end);
}

QString fileName(const QString& path) {
    // QFileInfo gives an empty name for a path ending in a slash, so "/home/docs/" is trimmed to
    // give "docs". A lone "/" is kept.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return QFileInfo(trimmed).fileName();
}

} // namespace

std::expected<QList<ShelfHandOffItem>, QString> makeShelfItems(const ShelfHandOff& shelf, const QList<ClipboardEntry>& records,
                                                               double addedAt) {
    const QString changed = ClipboardError::of(ClipboardError::Kind::changed).message;
    if (records.isEmpty())
        return std::unexpected(changed);
    QSet<QUuid> ids;
    for (const ClipboardEntry& record : records) {
        if (!record.isValid())
            return std::unexpected(changed);
        ids.insert(record.id);
    }
    // The set holds each id once: three records with one repeated give 2 against 3.
    if (ids.size() != records.size())
        return std::unexpected(changed);
    QList<ShelfHandOffItem> items;
    const auto make = [&](QString title, ShelfHandOffItem::Payload payload) {
        items.append(ShelfHandOffItem{cut(title), std::move(payload), addedAt});
    };
    for (const ClipboardEntry& record : records) {
        if (const QString* text = record.payload.asText())
            make(record.title, *text);
        else if (const QUrl* link = record.payload.asLink())
            make(record.title, *link);
        else if (const ClipboardPayload::Files* files = record.payload.asFiles())
            for (const ShelfFileReference& reference : *files)
                make(fileName(reference.lastKnownPath), reference);
        else
            return std::unexpected(ClipboardError::of(ClipboardError::Kind::shelfType).message);
        // Checked after each record because one record can add many items: 190 items and then a
        // record of 20 files make 210, over the limit of 200.
        if (items.size() > ShelfHandOffItem::itemLimit)
            return std::unexpected(ShelfError::full().message);
    }
    // Asked only now, so the Shelf judges each item with its shortened title.
    for (const ShelfHandOffItem& item : items)
        if (!shelf.acceptsItem(item))
            return std::unexpected(ShelfError::invalidItem().message);
    return items;
}

} // namespace talvorn
