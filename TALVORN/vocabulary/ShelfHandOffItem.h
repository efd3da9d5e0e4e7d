#pragma once

#include "TALVORN/vocabulary/ShelfFileReference.h"

#include <QString>
#include <QUrl>
#include <variant>

namespace talvorn {

// One new Shelf item as another tool hands it over: its title, what it holds and when it was made.
// The Shelf gives it its identifier as it adds it.
struct ShelfHandOffItem {
    // At most this many user-perceived characters in a title, and this many items on the whole Shelf.
    static constexpr qsizetype titleLimit = 100;
    static constexpr int itemLimit = 200;

    // In this order: text, link, file.
    using Payload = std::variant<QString, QUrl, ShelfFileReference>;

    QString title;
    Payload payload;
    // Seconds since 1970-01-01 UTC.
    double addedAt = 0;

    friend bool operator==(const ShelfHandOffItem&, const ShelfHandOffItem&) = default;
};

} // namespace talvorn
