#include "TALVORN/files/shelf/ShelfFileAccess.h"

#include <QFile>
#include <cstring>
#include <fcntl.h>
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
};

std::optional<Identity> identify(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct statx facts {};
    if (::statx(AT_FDCWD, native.constData(), AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_TYPE | STATX_BTIME | STATX_CTIME, &facts) != 0)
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
    return identity;
}

ShelfError gone() {
    return ShelfError{QStringLiteral("The file was moved, replaced or deleted.")};
}

} // namespace

std::expected<ShelfFileReference, ShelfError> ShelfFileAccess::makeReference(const QString& path) {
    const auto identity = identify(path);
    if (!identity)
        return std::unexpected(gone());
    return ShelfFileReference{QFile::encodeName(path), path, identity->volume, identity->inode,
                              identity->birthSeconds, identity->birthNanoseconds, identity->isDirectory};
}

std::expected<QString, ShelfError> ShelfFileAccess::resolve(const ShelfFileReference& reference) {
    if (!reference.isValid())
        return std::unexpected(ShelfError::invalidItem());
    const auto identity = identify(reference.lastKnownPath);
    if (!identity)
        return std::unexpected(ShelfError::unavailable());
    if (identity->volume != reference.volume || identity->inode != reference.inode
        || identity->birthSeconds != reference.birthSeconds || identity->birthNanoseconds != reference.birthNanoseconds
        || identity->isDirectory != reference.isDirectory)
        return std::unexpected(ShelfError::changed());
    return reference.lastKnownPath;
}

} // namespace talvorn
