/*
 * Creates, edits and removes collections, moves items between two of them and adds single items.
 * Saving, removing and moving work on a copy of m_archive.collections that goes to save, so a
 * refusal on the way leaves the archive as it was; addItem goes through changeCollection with a
 * callback instead. Removing, moving and adding set and publish a message once the save has
 * succeeded, while saveCollection just returns the result.
 */
#include "TALVORN/files/shelf/ShelfController.h"

namespace talvorn {

// Without an original the draft is new and its id must not be in use yet; with one, the draft
// replaces the stored collection that still equals the original.
std::expected<void, ShelfError> ShelfController::saveCollection(const ShelfCollection& draft,
                                                                const std::optional<ShelfCollection>& original) {
    if (const auto ready = ensureReady(); !ready)
        return ready;
    QList<ShelfCollection> collections = m_archive.collections;
    if (!original) {
        if (findCollection(collections, draft.id) != collections.end())
            return std::unexpected(ShelfError::collectionChanged());
        collections.append(draft);
    } else {
        // Edited elsewhere since the editor opened (renamed, items added or changed): refused.
        const auto same = std::find(collections.begin(), collections.end(), *original);
        // An edit must keep its id: if a draft of A carried the id of B, replacing A would leave
        // two collections with one id.
        if (draft.id != original->id || same == collections.end())
            return std::unexpected(ShelfError::collectionChanged());
        *same = draft;
    }
    return save(collections);
}

std::expected<void, ShelfError> ShelfController::removeCollection(const QUuid& collection) {
    if (const auto ready = ensureReady(); !ready)
        return ready;
    QList<ShelfCollection> collections = m_archive.collections;
    collections.removeIf([&](const ShelfCollection& c) { return c.id == collection; });
    if (const auto saved = save(collections); !saved)
        return saved;
    m_message = tr("Collection removed. Original files are unchanged.");
    publish();
    return {};
}

std::expected<void, ShelfError> ShelfController::moveItems(const QSet<QUuid>& items, const QUuid& source, const QUuid& target) {
    if (const auto ready = ensureReady(); !ready)
        return ready;
    QList<ShelfCollection> collections = m_archive.collections;
    const auto from = findCollection(collections, source);
    const auto to = findCollection(collections, target);
    if (source == target || from == collections.end() || to == collections.end())
        return std::unexpected(ShelfError::collectionChanged());
    // Gathered by walking the source, because a QSet has no order: the items arrive in the order
    // they had there.
    QList<ShelfItem> moving;
    for (const ShelfItem& item : from->items)
        if (items.contains(item.id))
            moving.append(item);
    // With three ids asked for and two found, nothing is moved.
    if (moving.size() < items.size())
        return std::unexpected(ShelfError::collectionChanged());
    from->items.removeIf([&](const ShelfItem& item) { return items.contains(item.id); });
    to->items.append(moving);
    const QString name = to->name;
    if (const auto saved = save(collections); !saved)
        return saved;
    m_message = tr("Items moved to %1.").arg(name);
    publish();
    return {};
}

std::expected<void, ShelfError> ShelfController::addItem(const ShelfItem& item, const QUuid& collection) {
    const auto saved = changeCollection(collection, ShelfError::invalidItem(),
                                        [&](ShelfCollection& target) -> std::expected<void, ShelfError> {
                                            // Checked before the append, so the callback returns
                                            // its error with target still unchanged.
                                            if (!item.isValid())
                                                return std::unexpected(ShelfError::invalidItem());
                                            target.items.append(item);
                                            return {};
                                        });
    if (!saved)
        return saved;
    m_message = tr("Item added to Shelf.");
    publish();
    return {};
}

} // namespace talvorn
