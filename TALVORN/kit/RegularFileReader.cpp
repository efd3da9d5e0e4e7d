/*
 * Opens a path, checks the open descriptor's type, then reads into one buffer. What the path names
 * may change meanwhile, but the check and the reads share one descriptor. Each return after a
 * successful open closes it first.
 */
#include "TALVORN/kit/RegularFileReader.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

std::expected<QByteArray, RegularFileReader::Failure> RegularFileReader::read(const QString& path,
                                                                              qint64 maxBytes) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::unexpected(errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Failure::missing
                                                                                     : Failure::unreadable);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return std::unexpected(Failure::unreadable);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(Failure::notRegular);
    }
    QByteArray data;
    // A negative limit becomes 0 and reads nothing; a limit of 100 on a 40-byte file gives 40.
    const qint64 wanted = std::max<qint64>(0, std::min<qint64>(maxBytes, info.st_size));
    data.resize(wanted);
    qint64 done = 0;
    while (done < wanted) {
        const ssize_t got = ::read(fd, data.data() + done, static_cast<size_t>(wanted - done));
        // Interrupted before any byte came: done is unchanged, so the same range is asked for
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(fd);
            return std::unexpected(Failure::unreadable);
        }
        // The file ended before the size fstat gave; the resize below drops the unfilled tail.
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    data.resize(done);
    return data;
}

} // namespace talvorn
