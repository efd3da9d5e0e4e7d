#pragma once

#include "TALVORN/files/shelf/ShelfCollection.h"

#include <QList>
#include <QUuid>

namespace talvorn {

// The Shelf as it was when a hand-off was prepared; adding checks it again before anything changes.
struct ShelfOutputDestinationReceipt {
    // The Shelf's content revision: replaced whenever its contents are saved.
    QUuid revision;
    bool isEnabled = false;
    QList<ShelfCollection> collections;

    friend bool operator==(const ShelfOutputDestinationReceipt&, const ShelfOutputDestinationReceipt&) = default;
};

} // namespace talvorn
