#pragma once

#include "TALVORN/files/shelf/ShelfCollection.h"
#include "TALVORN/vocabulary/ShelfError.h"

#include <QByteArray>
#include <QList>
#include <expected>

namespace talvorn {

// Everything the Shelf keeps: its collections in the user's order. Saved as JSON with the keys
// "version" and "collections".
struct ShelfArchive {
    static constexpr int currentVersion = 1;
    static constexpr qsizetype collectionLimit = 20;
    static constexpr qsizetype nameLimit = 60;
    static constexpr qsizetype byteLimit = 2'097'152;

    int version = currentVersion;
    QList<ShelfCollection> collections;

    // Version 1 with one empty temporary collection, "Inbox".
    static ShelfArchive makeDefault();

    // Version 1; at most 20 collections with unique ids and names of 1 to 60
    // characters that are not blank; at most 200 valid items in all, unique within their collection.
    bool isValid() const;
    // The JSON of the archive. `full` when all items together encode to more than 2 MiB, checked
    // with temporary items included so that what is on screen always fits; `withTemporaryItems`
    // false leaves the items of temporary collections out of the result.
    std::expected<QByteArray, ShelfError> encoded(bool withTemporaryItems) const;
    // An archive read back: `invalidLibrary` for more than 2 MiB, JSON that is not an archive, or an
    // archive that fails the checks.
    static std::expected<ShelfArchive, ShelfError> decoded(const QByteArray& data);

    static qsizetype itemCount(const QList<ShelfCollection>& collections);

    friend bool operator==(const ShelfArchive&, const ShelfArchive&) = default;
};

} // namespace talvorn
