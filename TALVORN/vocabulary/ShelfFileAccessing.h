#pragma once

#include "TALVORN/vocabulary/ShelfError.h"
#include "TALVORN/vocabulary/ShelfFileReference.h"

#include <QString>
#include <expected>

namespace talvorn {

// The application's shared access to local files through references. Both calls may block on the
// file system: callers run them away from the main thread. Implementations are safe to call from
// several threads at once.
class ShelfFileAccessing {
public:
    virtual ~ShelfFileAccessing() = default;

    // A reference to the file or folder at the absolute `path` (links in the path resolved, the
    // final item's kind read without following it).
    virtual std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) = 0;
    // The path of the referenced item when the item found still has the recorded identity and kind.
    virtual std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) = 0;
};

} // namespace talvorn
