#pragma once

#include "TALVORN/files/shelf/ShelfFileAccessing.h"

namespace talvorn {

// File references on the local filesystem: the path, the volume's identity (statfs f_fsid), the inode
// and the birth time (statx). The bookmark is the path's bytes. Only regular files and folders are
// referenced. A reference resolves while the same item (same volume, inode, birth time and kind) is
// at its path, or renamed or moved into its old parent or grandparent folder. Any thread.
class ShelfFileAccess final : public ShelfFileAccessing {
public:
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override;
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override;
};

} // namespace talvorn
