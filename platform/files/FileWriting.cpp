#include "platform/files/FileWriting.h"

#include <cerrno>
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

} // namespace talvorn::platform
