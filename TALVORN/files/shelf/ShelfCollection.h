#pragma once

#include "TALVORN/files/shelf/ShelfItem.h"

#include <QList>
#include <QString>
#include <QUuid>

namespace talvorn {

// A named collection of Shelf items; a temporary one clears its items when TALVORN quits.
struct ShelfCollection {
    QUuid id;
    QString name;
    bool keepsItemsAfterRestart = false;
    QList<ShelfItem> items;

    friend bool operator==(const ShelfCollection&, const ShelfCollection&) = default;
};

} // namespace talvorn
