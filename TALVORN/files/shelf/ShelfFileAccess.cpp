#include "TALVORN/files/shelf/ShelfFileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <dirent.h>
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

std::optional<Identity> identify(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct statx facts {};
    if (::statx(AT_FDCWD, native.constData(), AT_STATX_SYNC_AS_STAT | AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_TYPE | STATX_BTIME | STATX_CTIME, &facts) != 0)
        return std::nullopt;
    struct statfs volume {};
    if (::statfs(native.constData(), &volume) != 0)
        return std::nullopt;
    int fsid[2];
    static_assert(sizeof(fsid) == sizeof(volume.f_fsid));
    std::memcpy(fsid, &volume.f_fsid, sizeof(fsid));
    Identity identity;
    identity.volume = QStringLiteral("%1-%2").arg(quint32(fsid[0]), 8, 16, QLatin1Char('0')).arg(quint32(fsid[1]), 8, 16, QLatin1Char('0'));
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

// An item renamed or moved near its old place: sought among its old parent's and grandparent's
// entries by inode (a directory read), then confirmed by its whole identity.
std::optional<QString> findNearby(const ShelfFileReference& reference) {
    const QString parent = QFileInfo(reference.lastKnownPath).path();
    const QString grandparent = QFileInfo(parent).path();
    for (const QString& folder : {parent, grandparent}) {
        std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(QFile::encodeName(folder).constData()), ::closedir);
        if (!dir)
            continue;
        while (const dirent* entry = ::readdir(dir.get())) {
            if (entry->d_ino != reference.inode || std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            const QString candidate = QDir(folder).filePath(QFile::decodeName(entry->d_name));
            if (const auto found = identify(candidate); found && sameItem(*found, reference))
                return candidate;
        }
    }
    return std::nullopt;
}

} // namespace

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
    const auto identity = identify(reference.lastKnownPath);
    if (identity && sameItem(*identity, reference))
        return reference.lastKnownPath;
    if (const auto moved = findNearby(reference))
        return *moved;
    return std::unexpected(identity ? ShelfError::changed() : ShelfError::unavailable());
}

} // namespace talvorn
