#pragma once

#include "TALVORN/vocabulary/ShelfFileAccessing.h"

#include <QStringList>
#include <functional>

namespace talvorn {

// File references on the local filesystem: the path, the volume's identity (statfs f_fsid), the inode
// and the birth time (statx). The bookmark is the path's bytes. Only regular files and folders are
// referenced. A reference resolves while the same item (same volume, inode, birth time and kind) is
// at its path, or renamed or moved into its old parent or grandparent folder. Any thread.
class ShelfFileAccess final : public ShelfFileAccessing {
public:
    // The mount points of the mounted filesystems; any thread.
    using MountPoints = std::function<QStringList()>;
    // Over the system's mount table.
    ShelfFileAccess();
    explicit ShelfFileAccess(MountPoints mountPoints);

    // The mount points in /proc/self/mountinfo under `procRoot`, their escapes decoded, and "/" where a
    // chroot leaves the root's mount out.
    static QStringList systemMountPoints(const QString& procRoot = QStringLiteral("/"));
    // The mount point of the longest prefix of `path` among `mountPoints`; "/" when none.
    static QString mountPointOf(const QString& path, const QStringList& mountPoints);

    std::expected<ShelfFileReference, ShelfError> makeReference(const QString& path) override;
    // The item's volume is looked up in the mount table first: a disk that is not mounted leaves its
    // old path (an empty mount folder, or whatever lies under it now) untouched.
    std::expected<QString, ShelfError> resolve(const ShelfFileReference& reference) override;

private:
    MountPoints m_mountPoints;
};

} // namespace talvorn
