#include "TALVORN/files/shelf/ShelfController.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

namespace {

constexpr qsizetype savedByteLimit = 2'097'152;

// The size of the contents as compact JSON, which bounds what the Shelf's store is asked to keep.
qsizetype savedSize(const QList<ShelfCollection>& collections) {
    QJsonArray all;
    for (const ShelfCollection& collection : collections) {
        QJsonArray items;
        for (const ShelfItem& item : collection.items) {
            QJsonObject object{{QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces)},
                               {QStringLiteral("title"), item.title},
                               {QStringLiteral("addedAt"), item.addedAt}};
            if (const QString* text = std::get_if<QString>(&item.payload))
                object.insert(QStringLiteral("text"), *text);
            else if (const QUrl* link = std::get_if<QUrl>(&item.payload))
                object.insert(QStringLiteral("link"), QString::fromUtf8(link->toEncoded()));
            else {
                const ShelfFileReference& file = std::get<ShelfFileReference>(item.payload);
                object.insert(QStringLiteral("bookmark"), QString::fromLatin1(file.bookmark.toBase64()));
                object.insert(QStringLiteral("path"), file.lastKnownPath);
                object.insert(QStringLiteral("volume"), file.volume);
            }
            items.append(object);
        }
        all.append(QJsonObject{{QStringLiteral("name"), collection.name}, {QStringLiteral("items"), items}});
    }
    return QJsonDocument(all).toJson(QJsonDocument::Compact).size();
}

} // namespace

ShelfController::ShelfController(Save save, QList<ShelfCollection> collections, QObject* parent)
    : QObject(parent)
    , m_save(std::move(save))
    , m_collections(std::move(collections)) {}

qsizetype ShelfController::itemCount(const QList<ShelfCollection>& collections) {
    qsizetype count = 0;
    for (const ShelfCollection& collection : collections)
        count += collection.items.size();
    return count;
}

void ShelfController::setEnabled(bool on) {
    if (m_isEnabled == on)
        return;
    m_isEnabled = on;
    if (!on) {
        m_isBusy = false;
        m_requestedCollectionID.reset();
    }
    emit changed();
}

void ShelfController::setBusy(bool busy) {
    m_isBusy = busy;
    emit changed();
}

void ShelfController::setTerminating(bool terminating) {
    m_terminating = terminating;
    emit changed();
}

void ShelfController::setNeedsRecovery(bool on) {
    m_needsRecovery = on;
    emit changed();
}

std::expected<ShelfOutputDestinationReceipt, ShelfError> ShelfController::outputDestinationReceipt() const {
    if (m_isBusy || m_terminating)
        return std::unexpected(ShelfError::disabled());
    if (m_needsRecovery)
        return std::unexpected(ShelfError::invalidLibrary());
    if (m_collections.isEmpty())
        return std::unexpected(ShelfError::noCollection());
    if (itemCount(m_collections) >= ShelfItem::itemLimit)
        return std::unexpected(ShelfError::full());
    return ShelfOutputDestinationReceipt{m_revision, m_isEnabled, m_collections};
}

std::expected<void, ShelfError> ShelfController::addReviewedItems(const QList<ShelfItem>& items,
                                                                  const ShelfOutputDestinationReceipt& receipt,
                                                                  const QUuid& collection,
                                                                  const std::function<void()>& enable) {
    const auto fresh = outputDestinationReceipt();
    if (!fresh)
        return std::unexpected(fresh.error());
    const bool offered = std::any_of(receipt.collections.begin(), receipt.collections.end(),
                                     [&](const ShelfCollection& c) { return c.id == collection; });
    if (m_terminating || m_needsRecovery || fresh->revision != receipt.revision || fresh->isEnabled != receipt.isEnabled
        || fresh->collections != receipt.collections || !offered)
        return std::unexpected(ShelfError::destinationChanged());
    if (items.isEmpty() || std::any_of(items.begin(), items.end(), [](const ShelfItem& i) { return !i.isValid(); }))
        return std::unexpected(ShelfError::invalidItem());
    QList<ShelfCollection> grown = m_collections;
    const auto target = std::find_if(grown.begin(), grown.end(), [&](const ShelfCollection& c) { return c.id == collection; });
    if (target == grown.end())
        return std::unexpected(ShelfError::collectionChanged());
    if (itemCount(grown) + items.size() > ShelfItem::itemLimit)
        return std::unexpected(ShelfError::full());
    target->items.append(items);
    if (savedSize(grown) > savedByteLimit)
        return std::unexpected(ShelfError::full());
    if (!receipt.isEnabled && enable)
        enable();
    if (!m_isEnabled || m_terminating || m_isBusy || m_needsRecovery || m_collections != receipt.collections)
        return std::unexpected(ShelfError::destinationChanged());
    if (m_save)
        if (const auto saved = m_save(grown); !saved)
            return std::unexpected(saved.error());
    m_collections = grown;
    m_revision = QUuid::createUuid();
    m_requestedCollectionID = collection;
    m_requestGeneration = QUuid::createUuid();
    m_message = tr("Added %1 reviewed items. Original files and clipboard records were kept.").arg(items.size());
    emit changed();
    return {};
}

} // namespace talvorn
