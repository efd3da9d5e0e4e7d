#include "TALVORN/files/shelf/ShelfController.h"

namespace talvorn {

std::expected<ShelfToolSelection, ShelfError> ShelfController::toolSelection(const QSet<QUuid>& items,
                                                                             const QUuid& collection) const {
    if (const auto ready = ensureReady(); !ready)
        return std::unexpected(ready.error());
    if (items.isEmpty())
        return std::unexpected(ShelfError::collectionChanged());
    for (const ShelfCollection& candidate : m_archive.collections) {
        if (candidate.id != collection)
            continue;
        QList<ShelfItem> chosen = chosenItems(candidate, items);
        if (chosen.size() < items.size())
            return std::unexpected(ShelfError::collectionChanged());
        return ShelfToolSelection{collection, std::move(chosen), m_revision};
    }
    return std::unexpected(ShelfError::collectionChanged());
}

bool ShelfController::isSelectionCurrent(const ShelfToolSelection& selection) const {
    if (selection.generation != m_revision)
        return false;
    QSet<QUuid> ids;
    for (const ShelfItem& item : selection.items)
        ids.insert(item.id);
    for (const ShelfCollection& candidate : m_archive.collections)
        if (candidate.id == selection.collectionID)
            return chosenItems(candidate, ids) == selection.items;
    return false;
}

std::expected<ShelfToolReceipt, ShelfToolHandoffError> ShelfController::handoffItems(const ShelfToolSelection& selection,
                                                                                     const ShelfToolReceiver& receiver) const {
    if (const auto suitable = checkSuitable(selection.items, receiver.tool); !suitable)
        return std::unexpected(suitable.error());
    const ShelfToolState state = receiver.currentState ? receiver.currentState() : ShelfToolState{};
    if (!state.canReceive)
        return std::unexpected(ShelfToolHandoffError::busy(receiver.tool));
    return ShelfToolReceipt{receiver.revision, state};
}

std::expected<void, ShelfToolHandoffError> ShelfController::verifyHandoffReceipt(const ShelfToolReceipt& receipt,
                                                                                const ShelfToolReceiver& receiver) {
    const ShelfToolState state = receiver.currentState ? receiver.currentState() : ShelfToolState{};
    if (receiver.revision != receipt.revision || state != receipt.state)
        return std::unexpected(ShelfToolHandoffError::targetChanged());
    if (!state.canReceive)
        return std::unexpected(ShelfToolHandoffError::busy(receiver.tool));
    return {};
}

} // namespace talvorn
