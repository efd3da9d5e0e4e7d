#pragma once

#include "TALVORN/vocabulary/FolderFavoritesError.h"
#include "TALVORN/vocabulary/SavedFolder.h"

#include <QString>

#include <expected>
#include <stop_token>

namespace talvorn {

// Durable references to folders the user chose. Both calls may block on the file system (a hung
// network mount among them): callers run them off the main thread. A request whose stop token is
// set before it starts or before it answers fails with `cancelled`.
class FolderAccessing {
public:
    virtual ~FolderAccessing() = default;

    virtual std::expected<SavedFolderReference, FolderFavoritesError> makeReference(const QString& path,
                                                                                    std::stop_token stop = {}) = 0;
    // The folder's present path, when the folder found is still the one the reference was made for.
    virtual std::expected<QString, FolderFavoritesError> resolve(const SavedFolderReference& reference,
                                                                 std::stop_token stop = {}) = 0;
};

} // namespace talvorn
