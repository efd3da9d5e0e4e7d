#include "platform/files/FileWriting.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace talvorn::platform {

bool FileWriting::writeAll(int fd, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t result = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return false;
        if (result == 0) {
            errno = EIO;
            return false;
        }
        written += result;
    }
    return true;
}

bool FileWriting::syncFolder(int folderFd) {
    return ::fsync(folderFd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

QString FileWriting::refusalCause(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT: return QStringLiteral("the disk is full");
    case EROFS: return QStringLiteral("the disk is mounted read-only");
    case EACCES:
    case EPERM: return QStringLiteral("the file or its folder is read-only");
    case EISDIR: return QStringLiteral("a folder stands where the file goes");
    default: return QString::fromLocal8Bit(::strerror(error)).toLower();
    }
}

} // namespace talvorn::platform
