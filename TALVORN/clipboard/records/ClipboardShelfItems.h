#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/files/shelf/ShelfItem.h"

#include <QList>
#include <QString>
#include <expected>

namespace talvorn {

// Shelf items made from clipboard records, in order: one for a text or a link, one per file reference
// (titled with the file's name); an image cannot go. Touches no file. The failure is the sentence the
// user reads: the `changed` sentence for no, invalid or repeated records, `shelfType` for an image,
// the Shelf's `full` past 200 items and `invalidItem` for an item the Shelf would not keep.
std::expected<QList<ShelfItem>, QString> makeShelfItems(const QList<ClipboardEntry>& records, double addedAt);

} // namespace talvorn
