#pragma once

#include "TALVORN/files/shelf/ShelfItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <algorithm>

namespace talvorn {

// A named collection of Shelf items; a temporary one clears its items when TALVORN quits.
struct ShelfCollection {
    QUuid id;
    QString name;
    bool keepsItemsAfterRestart = false;
    QList<ShelfItem> items;

    friend bool operator==(const ShelfCollection&, const ShelfCollection&) = default;
};

// The collection with `id` in `collections`, or their end.
inline QList<ShelfCollection>::iterator findCollection(QList<ShelfCollection>& collections, const QUuid& id) {
    return std::find_if(collections.begin(), collections.end(), [&](const ShelfCollection& c) { return c.id == id; });
}

// The items of `collection` whose identifiers are in `items`, in the collection's order.
inline QList<ShelfItem> chosenItems(const ShelfCollection& collection, const QSet<QUuid>& items) {
    QList<ShelfItem> chosen;
    for (const ShelfItem& item : collection.items)
        if (items.contains(item.id))
            chosen.append(item);
    return chosen;
}

inline bool hasCollection(const QList<ShelfCollection>& collections, const QUuid& id) {
    return std::any_of(collections.begin(), collections.end(), [&](const ShelfCollection& c) { return c.id == id; });
}

} // namespace talvorn
