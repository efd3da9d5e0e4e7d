#pragma once

#include "TALVORN/files/shelf/ShelfCollection.h"

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// How long unpinned items stay on the Shelf; stored as "forever", "hour", "day" or "week".
// `always` stands for "forever", which Qt defines as a macro.
enum class ShelfRetention { always, hour, day, week };

QString storedText(ShelfRetention retention);
std::optional<ShelfRetention> shelfRetention(const QString& text);

struct ShelfClearing {
    QList<ShelfCollection> collections;
    qsizetype removed = 0;
};

// Removes every unpinned item at least the retention's age at `now` (seconds since 1970), keeping the
// order of the rest; forever removes nothing.
ShelfClearing clearExpired(double now, ShelfRetention retention, QList<ShelfCollection> collections);

} // namespace talvorn
