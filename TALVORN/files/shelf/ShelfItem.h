#pragma once

#include "TALVORN/vocabulary/ShelfFileReference.h"
#include "TALVORN/vocabulary/ShelfHandOffItem.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>
#include <variant>

namespace talvorn {

// One item kept on the Shelf: a text, a web link or a reference to a file or folder.
struct ShelfItem {
    // The limits and payload of the items other tools hand over, which become these.
    static constexpr qsizetype titleLimit = ShelfHandOffItem::titleLimit;
    static constexpr qint64 textByteLimit = 65'536;
    static constexpr int itemLimit = ShelfHandOffItem::itemLimit;

    // In this order: text, link, file.
    using Payload = ShelfHandOffItem::Payload;

    QUuid id;
    QString title;
    Payload payload;
    // Seconds since 1970-01-01 UTC.
    double addedAt = 0;
    std::optional<bool> pinned;

    // A title of 1 to 100 characters that is not blank; a text that is not blank and at most 64 KiB of
    // UTF-8, a safe web link, or a valid file reference; a finite date.
    bool isValid() const;
    // What the item holds, as the detail shows it and a search matches it: the text, the link, or the
    // file's last known path.
    QString contentText() const;

    friend bool operator==(const ShelfItem&, const ShelfItem&) = default;
};

} // namespace talvorn
