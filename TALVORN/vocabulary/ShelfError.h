#pragma once

#include <QString>

namespace talvorn {

// A failure of the Shelf; `message` is the sentence the user reads.
struct ShelfError {
    QString message;

    static ShelfError disabled();
    static ShelfError invalidLibrary();
    static ShelfError full();
    static ShelfError unavailable();
    static ShelfError changed();
    static ShelfError invalidItem();
    static ShelfError collectionChanged();
    // The hand-off of reviewed items into the Shelf.
    static ShelfError destinationChanged();
    static ShelfError noCollection();

    friend bool operator==(const ShelfError&, const ShelfError&) = default;
};

} // namespace talvorn
