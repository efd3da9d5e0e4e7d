/*
 * Watches one local file by holding a descriptor and comparing it with whatever its path names at
 * each reading. Opening checks the path first, refusing links, special files and network file
 * systems before a descriptor is taken, then hands over to the same reading that later polls use.
 * A reading therefore answers a signature only while descriptor and path still agree.
 */
#include "TALVORN/power/keepawake/AwakeFileProbe.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace talvorn {

AwakeFileProbe::AwakeFileProbe(QUrl url)
    : m_url(std::move(url)) {
    if (m_url.isLocalFile())
        m_path = QFile::encodeName(m_url.toLocalFile());
}

AwakeFileProbe::~AwakeFileProbe() {
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool AwakeFileProbe::isNetworkFileSystem(qint64 type) {
    // Narrowing to 32 bits undoes sign extension: where f_type is a signed 32-bit value, CIFS
    // arrives as -11317950 and becomes 0xFF534D42 again.
    switch (quint32(type)) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x73757245: // Coda
    case 0x5346414F: // AFS
    case 0x00C36400: // Ceph
    case 0x01021997: // 9P
    case 0x564C:     // NCP
        return true;
    default:
        return false;
    }
}

std::expected<AwakeFileSignature, KeepAwakeTrackingError> AwakeFileProbe::open() {
    if (m_descriptor >= 0)
        return currentSignature();
    if (!m_url.isLocalFile() || m_path.isEmpty())
        return std::unexpected(KeepAwakeTrackingError::invalidFile);
    struct stat pathStatus {};
    // lstat describes a link itself, so a symbolic link fails the regular-file test instead of
    // passing as its target.
    if (::lstat(m_path.constData(), &pathStatus) != 0)
        return std::unexpected(KeepAwakeTrackingError::fileUnavailable);
    if (!S_ISREG(pathStatus.st_mode))
        return std::unexpected(KeepAwakeTrackingError::invalidFile);
    struct statfs fileSystem {};
    if (::statfs(m_path.constData(), &fileSystem) != 0)
        return std::unexpected(KeepAwakeTrackingError::fileUnavailable);
    if (isNetworkFileSystem(qint64(fileSystem.f_type)))
        return std::unexpected(KeepAwakeTrackingError::invalidFile);
    // O_PATH needs no read permission and reads nothing; with O_NOFOLLOW a link put there meanwhile is
    // opened as itself, which the regular-file test below refuses.
    const int descriptor = ::open(m_path.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return std::unexpected(KeepAwakeTrackingError::fileUnavailable);
    // Stored before the first reading, so the destructor closes the descriptor even when that
    // reading fails.
    m_descriptor = descriptor;
    return currentSignature();
}

std::expected<AwakeFileSignature, KeepAwakeTrackingError> AwakeFileProbe::currentSignature() const {
    struct stat open {};
    struct stat path {};
    // A program that saves by renaming a new file over the path leaves another inode there, so the
    // reading fails although the path exists.
    if (m_descriptor < 0 || ::fstat(m_descriptor, &open) != 0 || ::lstat(m_path.constData(), &path) != 0 ||
        open.st_nlink < 1 || open.st_dev != path.st_dev || open.st_ino != path.st_ino || !S_ISREG(open.st_mode) ||
        !S_ISREG(path.st_mode))
        return std::unexpected(KeepAwakeTrackingError::fileUnavailable);
    return AwakeFileSignature{qint64(open.st_size), qint64(open.st_mtim.tv_sec), qint64(open.st_mtim.tv_nsec),
                              qint64(open.st_ctim.tv_sec), qint64(open.st_ctim.tv_nsec)};
}

} // namespace talvorn
