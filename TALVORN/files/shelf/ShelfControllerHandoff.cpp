/*
 * Sends Shelf items to tools and takes in items handed off to the Shelf, both in two steps: a
 * first call records what was seen, and the later action is refused if that no longer holds.
 * Outgoing, toolSelection and handoffItems give a selection and a receipt; sendToTool tests both,
 * and the selection once more after resolving the files. Incoming, handOffReceipt gives the
 * receipt that addHandedOff needs before it adds through addReviewed.
 */
#include "TALVORN/files/shelf/ShelfController.h"

namespace talvorn {
namespace {

// The whole Shelf as a hand-off's receipt saw it: what addReviewed checks the Shelf against.
struct ShelfHandOffSnapshot final : ShelfHandOffReceipt::Snapshot {
    explicit ShelfHandOffSnapshot(ShelfOutputDestinationReceipt seen) : receipt(std::move(seen)) {}
    ShelfOutputDestinationReceipt receipt;
};

// Each call makes a new id, so handing off the same item twice gives two separate Shelf items.
ShelfItem shelfItemOf(const ShelfHandOffItem& item) {
    return ShelfItem{QUuid::createUuid(), item.title, item.payload, item.addedAt, std::nullopt};
}

} // namespace
} // namespace talvorn

namespace talvorn {

// All the ids must be in this one collection; an empty set, an unknown collection and a missing
// item give the same error.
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

// A different revision alone makes the selection stale, even if its own items are untouched. With
// the same revision the items are still looked up again and compared by value, so one that is
// missing fails too.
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
    // A receiver without a currentState callback is judged by a default ShelfToolState, here and
    // in verifyHandoffReceipt alike, so the two agree.
    const ShelfToolState state = receiver.currentState ? receiver.currentState() : ShelfToolState{};
    if (!state.canReceive)
        return std::unexpected(ShelfToolHandoffError::busy(receiver.tool));
    return ShelfToolReceipt{receiver.revision, state};
}

std::expected<void, ShelfToolHandoffError> ShelfController::verifyHandoffReceipt(const ShelfToolReceipt& receipt,
                                                                                const ShelfToolReceiver& receiver) {
    const ShelfToolState state = receiver.currentState ? receiver.currentState() : ShelfToolState{};
    // Any difference counts, even when the tool could still receive, because the receipt stands
    // for the exact state that was seen. This comes before the busy test, so a tool that became
    // busy since then is reported as changed.
    if (receiver.revision != receipt.revision || state != receipt.state)
        return std::unexpected(ShelfToolHandoffError::targetChanged());
    if (!state.canReceive)
        return std::unexpected(ShelfToolHandoffError::busy(receiver.tool));
    return {};
}

std::expected<QFuture<void>, QString> ShelfController::sendToTool(const ShelfToolSelection& selection,
                                                                  const ShelfToolReceiver& receiver,
                                                                  const ShelfToolReceipt& receipt,
                                                                  std::function<void()> followUp) {
    // The checks before beginOperation return their error text directly; later failures are
    // reported by finishing the operation. handoffItems is run again only for its checks: the
    // receipt it makes is dropped and the caller's earlier one is verified.
    if (const auto ready = ensureReady(); !ready)
        return std::unexpected(ready.error().message);
    if (!isSelectionCurrent(selection))
        return std::unexpected(ShelfError::collectionChanged().message);
    if (const auto suits = handoffItems(selection, receiver); !suits)
        return std::unexpected(suits.error().message);
    if (const auto same = verifyHandoffReceipt(receipt, receiver); !same)
        return std::unexpected(same.error().message);
    const QUuid generation = beginOperation();
    const QString notSent = tr("Files were not sent. ");
    return resolveThen(generation, selection.items,
                       [generation, selection, receiver, receipt, followUp, notSent](ShelfController& self, const Resolved& resolved) {
        if (resolved.failure) {
            const QString error = resolved.failure->second.message;
            self.failItem(generation, resolved.failure->first, error, notSent + error);
            return;
        }
        // The Shelf may have been saved while the references were looked up.
        if (!self.isSelectionCurrent(selection)) {
            self.finishOperation(generation, notSent + ShelfError::collectionChanged().message);
            return;
        }
        QList<QUrl> urls;
        for (const CopyValue& value : resolved.values)
            if (const QUrl* url = std::get_if<QUrl>(&value))
                urls.append(*url);
        // The earlier receipt goes along with the URLs, as time has passed since it was verified.
        // If delivery is refused, the item errors stay as they were.
        const auto loading = deliver(receiver, urls, receipt);
        if (!loading) {
            self.finishOperation(generation, notSent + loading.error().message);
            return;
        }
        for (const ShelfItem& item : selection.items)
            self.m_itemErrors.remove(item.id);
        const QString count = urls.size() == 1 ? tr("1 file reference") : tr("%1 file references").arg(urls.size());
        self.finishOperation(generation, tr("Sent %1 to %2. Check its loading result before continuing. Shelf items stay here.")
                                             .arg(count, toolName(receiver.tool)));
        if (followUp)
            followUp();
    });
}

// The visible part lists id, name and restart setting for each collection. The full receipt
// travels in the snapshot, held by shared_ptr so that copies of the hand-off share it.
std::expected<ShelfHandOffReceipt, ShelfError> ShelfController::handOffReceipt() const {
    const auto receipt = outputDestinationReceipt();
    if (!receipt)
        return std::unexpected(receipt.error());
    ShelfHandOffReceipt handOff{receipt->revision, receipt->isEnabled, {},
                                std::make_shared<const ShelfHandOffSnapshot>(*receipt)};
    for (const ShelfCollection& collection : receipt->collections)
        handOff.collections.append({collection.id, collection.name, collection.keepsItemsAfterRestart});
    return handOff;
}

// Converts to a throwaway Shelf item, so the answer follows the same isValid rule that addItem
// applies.
bool ShelfController::acceptsItem(const ShelfHandOffItem& item) const {
    return shelfItemOf(item).isValid();
}

std::expected<void, ShelfError> ShelfController::addHandedOff(const QList<ShelfHandOffItem>& items,
                                                              const ShelfHandOffReceipt& receipt,
                                                              const QUuid& collection,
                                                              const std::function<void()>& enable) {
    // Only a receipt this Shelf made holds what it saw; any other is no longer the Shelf as it is.
    const auto* seen = dynamic_cast<const ShelfHandOffSnapshot*>(receipt.snapshot.get());
    // The cast also gives null for a receipt without a snapshot, which is refused the same way.
    if (!seen)
        return std::unexpected(ShelfError::destinationChanged());
    QList<ShelfItem> added;
    added.reserve(items.size());
    for (const ShelfHandOffItem& item : items)
        added.append(shelfItemOf(item));
    // addReviewed gets the full receipt from the snapshot. The revision and collection list
    // visible in the hand-off aren't read here, so altering them has no effect.
    return addReviewed(added, seen->receipt, collection, enable);
}

} // namespace talvorn
