#pragma once

#include "platform/PlatformError.h"

#include <QByteArray>
#include <QString>
#include <expected>

namespace talvorn::platform {

// The desktop's Trash: items moved there can be seen and put back from the file manager. An item is
// never copied by this facility, nothing already in the Trash is overwritten, and nothing is deleted
// except by `empty`, which the user asks for. Any thread; the caller serialises calls that may pick
// the same name.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the file or folder at `path` (a symbolic link as itself) into the Trash of the volume it
    // lies on. Answers where the item now lies, or a sentence naming the item and the reason.
    virtual std::expected<QString, PlatformError> moveToTrash(const QString& path) = 0;

    // Moves the entry `name` of the open folder `folderFd` into the Trash, never through a path: a
    // folder of `path` swapped for a link meanwhile leads the move nowhere else. `path` is where the
    // entry lies, for the Trash's record and the volume it belongs to.
    virtual std::expected<QString, PlatformError> moveEntryToTrash(int folderFd, const QByteArray& name, const QString& path) {
        (void)folderFd;
        (void)name;
        (void)path;
        return std::unexpected(PlatformError{QStringLiteral("This Trash cannot move an item of an open folder.")});
    }

    // Deletes everything in the user's own Trash for good (blocking: never on the main thread).
    // Answers how many items were deleted, or a sentence saying how many could not be.
    virtual std::expected<int, PlatformError> empty() {
        return std::unexpected(PlatformError{QStringLiteral("This Trash cannot be emptied.")});
    }
};

} // namespace talvorn::platform
