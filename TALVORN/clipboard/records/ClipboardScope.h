#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"

#include <QHashFunctions>
#include <QUuid>
#include <optional>

namespace talvorn {

// Which records the records view lists: the history (records of no collection), every favorite, or
// the favorites of one collection.
struct ClipboardScope {
    enum class Case { collection, history, favorites };

    Case scope = Case::history;
    // Set for `collection` only.
    std::optional<QUuid> collection;

    static ClipboardScope history() { return {Case::history, std::nullopt}; }
    static ClipboardScope favorites() { return {Case::favorites, std::nullopt}; }
    static ClipboardScope of(const QUuid& collection) { return {Case::collection, collection}; }

    bool admits(const ClipboardEntry& entry) const {
        switch (scope) {
        case Case::collection:
            return entry.collectionID == collection;
        case Case::history:
            return !entry.isFavorite();
        case Case::favorites:
            return entry.isFavorite();
        }
        return false;
    }

    friend bool operator==(const ClipboardScope&, const ClipboardScope&) = default;
};

inline size_t qHash(const ClipboardScope& scope, size_t seed = 0) {
    return qHashMulti(seed, int(scope.scope), scope.collection.value_or(QUuid()));
}

} // namespace talvorn
