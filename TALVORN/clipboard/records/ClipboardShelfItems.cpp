#include "TALVORN/clipboard/records/ClipboardShelfItems.h"

#include "TALVORN/vocabulary/ShelfError.h"

#include <QFileInfo>
#include <QSet>
#include <QTextBoundaryFinder>

namespace talvorn {

namespace {

// The first 100 user-perceived characters.
QString cut(const QString& title) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, title);
    qsizetype count = 0;
    qsizetype end = 0;
    while (count < ShelfItem::titleLimit && (end = finder.toNextBoundary()) >= 0)
        ++count;
    return count < ShelfItem::titleLimit ? title : title.left(end);
}

QString fileName(const QString& path) {
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return QFileInfo(trimmed).fileName();
}

} // namespace

std::expected<QList<ShelfItem>, QString> makeShelfItems(const QList<ClipboardEntry>& records, double addedAt) {
    const QString changed = ClipboardError::of(ClipboardError::Kind::changed).message;
    if (records.isEmpty())
        return std::unexpected(changed);
    QSet<QUuid> ids;
    for (const ClipboardEntry& record : records) {
        if (!record.isValid())
            return std::unexpected(changed);
        ids.insert(record.id);
    }
    if (ids.size() != records.size())
        return std::unexpected(changed);
    QList<ShelfItem> items;
    const auto make = [&](QString title, ShelfItem::Payload payload) {
        items.append(ShelfItem{QUuid::createUuid(), cut(title), std::move(payload), addedAt, std::nullopt});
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
        if (items.size() > ShelfItem::itemLimit)
            return std::unexpected(ShelfError::full().message);
    }
    for (const ShelfItem& item : items)
        if (!item.isValid())
            return std::unexpected(ShelfError::invalidItem().message);
    return items;
}

} // namespace talvorn
