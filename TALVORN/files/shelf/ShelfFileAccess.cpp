#include "TALVORN/files/shelf/ShelfFileAccess.h"

#include "platform/files/MountTable.h"
#include "platform/files/MovedItemSearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statfs.h>

namespace talvorn {

namespace {

struct Identity {
    QString volume;
    quint64 inode = 0;
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    bool isDirectory = false;
    bool isRegular = false;
};

std::optional<QString> volumeOf(const QByteArray& native) {
    struct statfs volume {};
    if (::statfs(native.constData(), &volume) != 0)
        return std::nullopt;
    int fsid[2];
    static_assert(sizeof(fsid) == sizeof(volume.f_fsid));
    std::memcpy(fsid, &volume.f_fsid, sizeof(fsid));
    return QStringLiteral("%1-%2").arg(quint32(fsid[0]), 8, 16, QLatin1Char('0')).arg(quint32(fsid[1]), 8, 16, QLatin1Char('0'));
}

std::optional<Identity> identify(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct statx facts {};
    if (::statx(AT_FDCWD, native.constData(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_TYPE | STATX_BTIME | STATX_CTIME, &facts) != 0)
        return std::nullopt;
    const auto volume = volumeOf(native);
    if (!volume)
        return std::nullopt;
    Identity identity;
    identity.volume = *volume;
    identity.inode = facts.stx_ino;
    if ((facts.stx_mask & STATX_BTIME) && facts.stx_btime.tv_sec > 0) {
        identity.birthSeconds = facts.stx_btime.tv_sec;
        identity.birthNanoseconds = facts.stx_btime.tv_nsec;
    } else {
        // NFS, sshfs, many FUSE filesystems and older tmpfs keep no birth time: the change time
        // stands in, so the item is still told apart from a new file under the same inode number
        // (it also tells a file changed since, which such a filesystem can't tell otherwise).
        identity.birthSeconds = facts.stx_ctime.tv_sec;
        identity.birthNanoseconds = facts.stx_ctime.tv_nsec;
    }
    identity.isDirectory = S_ISDIR(facts.stx_mode);
    identity.isRegular = S_ISREG(facts.stx_mode);
    return identity;
}

ShelfError gone() {
    return ShelfError{QStringLiteral("The file was moved, replaced or deleted.")};
}

bool sameItem(const Identity& found, const ShelfFileReference& reference) {
    return found.volume == reference.volume && found.inode == reference.inode
           && found.birthSeconds == reference.birthSeconds && found.birthNanoseconds == reference.birthNanoseconds
           && found.isDirectory == reference.isDirectory && (found.isDirectory || found.isRegular);
}

// An item renamed or moved near its old place: the same inode there, then its whole identity.
std::optional<QString> findNearby(const ShelfFileReference& reference) {
    return platform::findMovedNearby(reference.lastKnownPath, reference.inode, [&](const QString& candidate) {
        const auto found = identify(candidate);
        return found && sameItem(*found, reference);
    });
}

} // namespace

ShelfFileAccess::ShelfFileAccess()
    : ShelfFileAccess([] { return systemMountPoints(); }) {}

ShelfFileAccess::ShelfFileAccess(MountPoints mountPoints)
    : m_mountPoints(std::move(mountPoints)) {}

QStringList ShelfFileAccess::systemMountPoints(const QString& procRoot) {
    // The shared reading of the table, which names the root even where the kernel leaves its mount out
    // (a chroot), so a file there is on the root's volume rather than on none.
    const platform::MountTable table = platform::MountTable::read(procRoot);
    QStringList points;
    for (const platform::MountEntry& entry : table.entries())
        points.append(entry.mountPoint);
    return points;
}

QString ShelfFileAccess::mountPointOf(const QString& path, const QStringList& mountPoints) {
    QString best = QStringLiteral("/");
    for (const QString& point : mountPoints) {
        const bool contains = point == path || (path.startsWith(point) && (point.endsWith(QLatin1Char('/')) || path.at(point.size()) == QLatin1Char('/')));
        if (contains && point.size() > best.size())
            best = point;
    }
    return best;
}

std::expected<ShelfFileReference, ShelfError> ShelfFileAccess::makeReference(const QString& path) {
    // A link is kept as the item it leads to.
    const QString target = QFileInfo(path).canonicalFilePath();
    const auto identity = target.isEmpty() ? std::nullopt : identify(target);
    if (!identity)
        return std::unexpected(gone());
    // Pipes, sockets and devices have no content to keep; reading one later could hang.
    if (!identity->isDirectory && !identity->isRegular)
        return std::unexpected(ShelfError::invalidItem());
    return ShelfFileReference{QFile::encodeName(target), target, identity->volume, identity->inode,
                              identity->birthSeconds, identity->birthNanoseconds, identity->isDirectory};
}

std::expected<QString, ShelfError> ShelfFileAccess::resolve(const ShelfFileReference& reference) {
    if (!reference.isValid())
        return std::unexpected(ShelfError::invalidItem());
    // Only the mount folder is asked, never the path on it, until it is the item's volume.
    const QString mount = mountPointOf(reference.lastKnownPath, m_mountPoints ? m_mountPoints() : QStringList{});
    if (volumeOf(QFile::encodeName(mount)) != reference.volume)
        return std::unexpected(ShelfError::unavailable());
    const auto identity = identify(reference.lastKnownPath);
    if (identity && sameItem(*identity, reference))
        return reference.lastKnownPath;
    if (const auto moved = findNearby(reference))
        return *moved;
    return std::unexpected(identity ? ShelfError::changed() : ShelfError::unavailable());
}

} // namespace talvorn
