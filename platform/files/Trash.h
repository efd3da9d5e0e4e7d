#pragma once

#include "platform/PlatformError.h"

#include <QString>
#include <expected>

namespace talvorn::platform {

// The desktop's Trash: items moved there can be seen and put back from the file manager. An item is
// never deleted and never copied by this facility, and nothing already in the Trash is overwritten.
// Any thread; the caller serialises calls that may pick the same name.
class Trash {
public:
    virtual ~Trash() = default;

    // Moves the file or folder at `path` (a symbolic link as itself) into the Trash of the volume it
    // lies on. Answers where the item now lies, or a sentence naming the item and the reason.
    virtual std::expected<QString, PlatformError> moveToTrash(const QString& path) = 0;
};

} // namespace talvorn::platform
