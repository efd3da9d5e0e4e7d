#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/vocabulary/ShelfHandOffItem.h"

#include <QList>
#include <QString>
#include <expected>

namespace talvorn {

class ShelfHandOff;

// Shelf items made from clipboard records, in order: one for a text or a link, one per file reference
// (titled with the file's name); an image cannot go. Touches no file. The failure is the sentence the
// user reads: the `changed` sentence for no, invalid or repeated records, `shelfType` for an image,
// the Shelf's `full` past 200 items and `invalidItem` for an item `shelf` would not keep.
std::expected<QList<ShelfHandOffItem>, QString> makeShelfItems(const ShelfHandOff& shelf, const QList<ClipboardEntry>& records,
                                                               double addedAt);

} // namespace talvorn
