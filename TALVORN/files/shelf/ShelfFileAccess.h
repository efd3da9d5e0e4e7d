#pragma once

#include "TALVORN/files/shelf/ShelfFileAccessing.h"

namespace talvorn {

// File references on the local filesystem: the path, the volume's identity (statfs f_fsid), the inode
// and the birth time (statx). The bookmark is the path's bytes. A reference resolves only while the
// same item (same volume, inode and birth time) is still at its path. Any thread.
class ShelfFileAccess final : public ShelfFileAccessing {
public:
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override;
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override;
};

} // namespace talvorn
