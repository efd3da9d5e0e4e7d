/*
 * Reads a bounded piece of a file, or a link's target, and answers nothing on failure.
 */
#include "platform/files/SmallFileReading.h"

#include <QFile>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {

std::optional<QByteArray> readSmallFile(const QString& path, qsizetype limit) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info {};
    // Asked of the open descriptor, so the file checked is the file read.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray content;
    char buffer[16 * 1024];
    // A short read isn't the end, so only a count of 0 or the limit stops the loop. With a limit
    // of 20000, a full first read takes 16384 bytes and the next asks for 3616.
    while (content.size() < limit) {
        const ssize_t count =
            ::read(fd, buffer, size_t(std::min<qsizetype>(qsizetype(sizeof buffer), limit - content.size())));
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (count == 0)
            break;
        content.append(buffer, count);
    }
    ::close(fd);
    return content;
}

std::optional<QString> readLinkTarget(const QString& path) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    if (length <= 0)
        return std::nullopt;
    // `readlink` writes no terminating zero, so `length` has to bound the name.
    return QFile::decodeName(QByteArray(target, length));
}

} // namespace talvorn::platform
