/*
 * Checks each conventional model store under the home folder and reports a status for it, plus a
 * folder reference when it is usable. The walk goes from home down one path component at a time,
 * holding an open descriptor and requiring local storage at each level. The identity read from the
 * last descriptor is then compared with the one in the reference obtained through the access
 * dependency, and the reference is kept only if they agree. A store that fails gets its reason as
 * status and the loop goes on, while a stop request discards the whole list.
 */
#include "TALVORN/automation/modeldata/ModelStoreLocator.h"

#include "platform/files/FileDescriptor.h"

#include "TALVORN/vocabulary/DiskSpaceModel.h"
#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/vocabulary/FolderFavoritesError.h"
#include "platform/files/MountTable.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace talvorn {

namespace {

// O_NOFOLLOW guards only the last component of a path, which is why checkLocation opens the
// store's components one by one.
constexpr int folderFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

// Closes a descriptor when it goes, so every exit of a check leaves none open.
using Descriptor = platform::FileDescriptor;

// Tries the file system type first and reads the mount table only when the type can't settle it.
// None means unknown, which checkLocation treats like a remote folder.
std::optional<bool> defaultLocality(int fd, const QString& path) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return std::nullopt;
    if (const auto local = ModelStoreLocator::localByType(long(info.f_type)))
        return local;
    const platform::MountTable table = platform::MountTable::read();
    const platform::MountEntry* mount = table.containing(path);
    return mount ? std::optional<bool>(!mount->isNetwork()) : std::nullopt;
}

} // namespace

QString ModelStoreLocator::errorDescription(LocationError error) {
    switch (error) {
    case LocationError::notFound:
        return QStringLiteral("Not found at this location");
    case LocationError::unavailable:
        return QStringLiteral("Not accessible, or a symbolic link. Use Choose Folder to select the intended location.");
    }
    return {};
}

std::optional<bool> ModelStoreLocator::localByType(long type) {
    // Keeps the low 32 bits, since a signed 32-bit type widens with its sign: 0xFFFFFFFFFF534D42
    // becomes 0xFF534D42 and matches the CIFS case.
    switch (static_cast<unsigned long>(type) & 0xFFFFFFFFul) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x564C:     // NCP
    case 0x01021997: // 9P
    case 0x00C36400: // Ceph
    case 0x5346414F: // AFS
    case 0x6B414653: // kAFS
    case 0x73757245: // Coda
        return false;
    case 0x65735546: // FUSE: local or remote, as its mount says
        return std::nullopt;
    default:
        return true;
    }
}

ModelStoreLocator::ModelStoreLocator(Dependencies dependencies) : m_deps(std::move(dependencies)) {
    if (!m_deps.isLocal)
        m_deps.isLocal = &defaultLocality;
    if (!m_deps.now)
        m_deps.now = [] { return QDateTime::currentDateTimeUtc(); };
}

// On a stop it sets cancelled and returns an empty error, so the caller must test cancelled before
// using the error as a status.
std::expected<FolderIdentity, QString> ModelStoreLocator::checkLocation(ModelStoreKind kind, std::stop_token stop,
                                                                        bool& cancelled) const {
    const QString local = talvorn::errorDescription(DiskSpaceError::localFolderRequired);
    const QString unavailable = errorDescription(LocationError::unavailable);
    if (!m_deps.home.startsWith(QLatin1Char('/')))
        return std::unexpected(local);
    Descriptor current(::open(QFile::encodeName(m_deps.home).constData(), folderFlags));
    if (current.get() < 0)
        return std::unexpected(unavailable);
    // Comparing with true refuses both false and none.
    if (m_deps.isLocal(current.get(), m_deps.home) != true)
        return std::unexpected(local);
    QString path = m_deps.home;
    for (const QString& component : modelStoreRelativePath(kind).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (stop.stop_requested()) {
            cancelled = true;
            return std::unexpected(QString());
        }
        // Opening relative to the held descriptor keeps the walk in the folder already checked,
        // even if a parent is renamed meanwhile.
        const int next = ::openat(current.get(), QFile::encodeName(component).constData(), folderFlags);
        // Only a missing component counts as not found; a symbolic link, a plain file or denied
        // permission gives the other message.
        if (next < 0)
            return std::unexpected(errno == ENOENT ? errorDescription(LocationError::notFound) : unavailable);
        current.reset(next);
        path = QDir(path).filePath(component);
        // Repeated at each level because another file system may be mounted on any component.
        if (m_deps.isLocal(current.get(), path) != true)
            return std::unexpected(local);
    }
    struct statx status {};
    if (::statx(current.get(), "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &status) != 0)
        return std::unexpected(unavailable);
    FolderIdentity identity{QStringLiteral("checked-separately"), status.stx_ino, 0, 0};
    // Not every file system records a birth time; without one both parts stay 0.
    if (status.stx_mask & STATX_BTIME) {
        identity.birthSeconds = status.stx_btime.tv_sec;
        identity.birthNanoseconds = status.stx_btime.tv_nsec;
    }
    return identity;
}

std::expected<QList<ModelStoreLocation>, ModelStoreLocator::Cancelled> ModelStoreLocator::checkLocations(std::stop_token stop) const {
    QList<ModelStoreLocation> locations;
    for (ModelStoreKind kind : allModelStoreKinds()) {
        if (stop.stop_requested())
            return std::unexpected(Cancelled{});
        bool cancelled = false;
        const auto identity = checkLocation(kind, stop, cancelled);
        if (cancelled)
            return std::unexpected(Cancelled{});
        ModelStoreLocation location{kind, {}, std::nullopt, {}};
        if (!identity) {
            location.status = identity.error();
        } else {
            // This goes by path again, not by the checked descriptor, hence the comparison below.
            const auto reference =
                m_deps.access->makeReference(QDir(m_deps.home).filePath(modelStoreRelativePath(kind)), stop);
            if (!reference && reference.error() == FolderFavoritesError::cancelled)
                return std::unexpected(Cancelled{});
            if (!reference) {
                location.status = talvorn::errorDescription(reference.error());
            } else if (reference->identity.inode != identity->inode
                       || reference->identity.birthSeconds != identity->birthSeconds
                       || reference->identity.birthNanoseconds != identity->birthNanoseconds) {
                // Replaced between the check and the reference: not the folder that was checked.
                location.status = talvorn::errorDescription(DiskSpaceError::rootChanged);
            } else {
                location.reference = *reference;
                location.status = availableStatus;
            }
        }
        location.checkedAt = m_deps.now();
        locations.append(location);
    }
    // Catches a stop that arrived during the last store, after the loop's own test.
    if (stop.stop_requested())
        return std::unexpected(Cancelled{});
    return locations;
}

} // namespace talvorn
