#pragma once

#include "platform/files/FileDescriptor.h"

#include "TALVORN/output/ArchiveStamp.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include <utility>

namespace talvorn {

// The file-system calls the Uninstaller makes, all on descriptors: a folder is opened once without
// following any link, and everything below it is reached relative to it, so a name swapped for a link
// in between can never lead outside.
class UninstallFiles final {
public:
    // An owned descriptor, closed on destruction.
    using Descriptor = platform::FileDescriptor;

    // What statx tells of one name, a final link never followed.
    struct Facts {
        quint64 device = 0;
        quint64 inode = 0;
        quint32 mode = 0;
        quint32 uid = 0;
        quint32 gid = 0;
        quint32 links = 0;
        qint64 size = 0;
        qint64 blocks = 0;
        qint64 birthSeconds = 0;
        qint64 birthNanoseconds = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;
        qint64 changedSeconds = 0;
        qint64 changedNanoseconds = 0;
        quint32 attributes = 0;
        bool mountRoot = false;

        bool isDirectory() const;
        bool isRegular() const;
        bool isLink() const;
        // Socket, FIFO, character or block device.
        bool isSpecial() const;
        ArchiveStamp stamp() const;
        // Device, inode, birth time and kind: the same object, whatever happened to its content.
        bool sameItem(const Facts& other) const;
    };

    // A status or an errno.
    using Status = std::pair<std::optional<Facts>, int>;

    // statx of `name` in `folder` (AT_FDCWD for an absolute name); an empty name is the descriptor.
    static Status status(int folder, const QByteArray& name);
    // A folder by its absolute path, with no link anywhere on the way; the errno on failure.
    static std::pair<Descriptor, int> openFolderPath(const QByteArray& path);
    // `relative` below `folder`, never leaving it and following no link; a final link itself is
    // opened (O_PATH) when `flags` hold O_PATH | O_NOFOLLOW.
    static std::pair<Descriptor, int> openBeneath(int folder, const QByteArray& relative, int flags);
    // Whether the folder's file system is a network or FUSE one, which the Uninstaller never touches.
    static bool isRemote(int fd);
    // The mount points of this process's namespace, unescaped.
    static QSet<QByteArray> mountPoints(const QByteArray& mountInfoPath = "/proc/self/mountinfo");
    // The real path of an existing path, or none.
    static std::optional<QByteArray> canonical(const QByteArray& path);
    // Now on the clock that keeps counting during sleep, in nanoseconds.
    static qint64 boottimeNow();
    static quint32 effectiveUser();
};

} // namespace talvorn
