#pragma once

#include "TALVORN/files/storage/StorageSpot.h"
#include "platform/apps/FilesInUse.h"

#include <QDateTime>

namespace talvorn {

namespace platform {
class Trash;
}

// What a cleanup of one spot would move to the Trash, as found when the plan was made.
struct StorageCleanPlan {
    struct Item {
        QString path;
        quint64 device = 0;
        quint64 inode = 0;
        // Birth time (change time where the filesystem keeps none): an inode number is reused at once
        // for an item made where another was just removed.
        qint64 bornSeconds = 0;
        qint64 bornNanoseconds = 0;
        friend bool operator==(const Item&, const Item&) = default;
    };

    StorageSpot spot;
    QList<Item> items;
    qint64 bytes = 0;
    // Programs that hold an entry of the spot open; their entries stayed out. Sorted, no repeats.
    QStringList openApps;

    static constexpr qint64 oldLogSeconds = 86'400;

    // The spot's direct entries that may go: not hidden, not this program's own, not named in the
    // spot's kept names, and holding nothing a process has open, mapped or as its folder. In the logs
    // spot an entry in use still gives up its files older than a day that nobody holds.
    static StorageCleanPlan make(const StorageSpot& spot, const QList<platform::FileInUse>& uses, const QDateTime& now);
    // Allocated bytes of a file, or of every file below a folder; a link is 0.
    static qint64 allocatedSize(const QString& path);

    struct Outcome {
        int moved = 0;
        int stayed = 0;
    };
    // Moves each item to the Trash after looking at it again: one that is no longer the same item, or
    // that a process now holds, stays and counts as stayed, as does one the Trash refuses.
    static Outcome moveToTrash(const QList<Item>& items, platform::Trash& trash, const QList<platform::FileInUse>& uses);
};

} // namespace talvorn
