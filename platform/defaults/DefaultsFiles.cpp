/*
 * Does file checks, reads and renames with plain POSIX calls and keeps no state between them.
 * Paths pass through encoded on their way to the kernel, and the functions that need a descriptor
 * get it from openRetrying and close it before they return. Failure comes back in the result, as
 * an errno, a sentence or an empty optional. A name from freeName was free only when it was asked
 * about, so renameNoReplace still has to refuse one that has been taken since.
 */
#include "platform/defaults/DefaultsFiles.h"

#include "platform/files/FileWriting.h"

#include <QFile>
#include <QScopeGuard>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform::DefaultsFiles {

namespace {

// Far beyond any real domain; a larger earlier settings file is treated as damaged rather than read.
constexpr qint64 maximumJsonFileSize = 64 * 1024 * 1024;
constexpr int freeNameAttempts = 99;

} // namespace

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// lstat looks at the name itself, so a symbolic link counts as existing even when its target is
// gone.
bool pathExists(const QString& path) {
    struct stat status;
    return ::lstat(encoded(path).constData(), &status) == 0;
}

int openRetrying(const QString& path, int flags) {
    int fd;
    do {
        fd = ::open(encoded(path).constData(), flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool syncFolder(const QString& folder) {
    const int fd = openRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = FileWriting::syncFolder(fd);
    ::close(fd);
    return synced;
}

// An empty result means no objection, not proof: a missing file, one that cannot be opened and an
// empty one with no log beside it give it too.
std::optional<QString> notADatabase(const QString& path) {
    static constexpr char magic[] = "SQLite format 3";
    struct stat status;
    if (::lstat(encoded(path).constData(), &status) != 0)
        return std::nullopt;
    if (status.st_size == 0) {
        struct stat log;
        if (::lstat(encoded(path + QStringLiteral("-wal")).constData(), &log) == 0 && log.st_size > 0)
            return QStringLiteral("it is empty beside a write-ahead log");
        return std::nullopt;
    }
    const int fd = openRetrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return std::nullopt; // SQLite will say why it cannot open it either
    unsigned char header[24] = {};
    const ssize_t read = ::pread(fd, header, sizeof header, 0);
    ::close(fd);
    // The page size is two bytes, high byte first: 0x10 0x00 gives 16 << 8 | 0 = 4096, a power of
    // two in range. 65536 does not fit, so the format writes it as 1.
    const unsigned pageSize = unsigned(header[16]) << 8 | header[17];
    const bool validPageSize =
        pageSize == 1 || (pageSize >= 512 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0);
    // magic counts its closing NUL, so memcmp covers 16 bytes. A short or failed read is turned
    // down by the length test.
    const bool valid = read == ssize_t(sizeof header) && std::memcmp(header, magic, sizeof magic) == 0 &&
                       validPageSize && (header[18] == 1 || header[18] == 2) &&
                       (header[19] == 1 || header[19] == 2) && header[21] == 64 && header[22] == 32 &&
                       header[23] == 32;
    if (valid)
        return std::nullopt;
    return QStringLiteral("file is not a database");
}

int renameNoReplace(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(encoded(from).constData(), encoded(to).constData()) != 0)
        return errno;
    // For a moment both names point to the same file. If the old one cannot be removed, the new
    // one is taken back, with errno saved first because the second unlink may change it.
    if (::unlink(encoded(from).constData()) != 0) {
        const int error = errno;
        ::unlink(encoded(to).constData());
        return error;
    }
    return 0;
}

std::optional<QString> freeName(const QString& base, const QString& suffix,
                                const std::function<bool(const QString&)>& taken) {
    // The bare name comes first, then -2 up to -99; with all of them taken there is no result.
    for (int attempt = 1; attempt <= freeNameAttempts; ++attempt) {
        QString name = base + suffix;
        if (attempt > 1)
            name += QLatin1Char('-') + QString::number(attempt);
        if (!taken(name))
            return name;
    }
    return std::nullopt;
}

std::expected<std::optional<QByteArray>, QString> readEarlierFile(const QString& path) {
    const int fd = openRetrying(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        return std::unexpected(qt_error_string(errno));
    }
    const auto closeLater = qScopeGuard([fd] { ::close(fd); });
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return std::unexpected(qt_error_string(errno));
    if (!S_ISREG(status.st_mode))
        return std::unexpected(QStringLiteral("it is not a regular file"));
    if (status.st_size > maximumJsonFileSize)
        return std::unexpected(QStringLiteral("it is larger than %1 bytes").arg(maximumJsonFileSize));
    QByteArray bytes;
    qsizetype filled = 0;
    // Heap-allocated chunks: callers include threads with small stacks.
    constexpr qsizetype chunk = 65536;
    // A file of exactly 67108864 bytes goes round once more to find its end; one that has grown
    // since fstat passes the limit and is refused below.
    while (filled <= maximumJsonFileSize) {
        bytes.resize(filled + chunk);
        const ssize_t result = ::read(fd, bytes.data() + filled, size_t(chunk));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(qt_error_string(errno));
        }
        if (result == 0)
            break;
        filled += result;
    }
    if (filled > maximumJsonFileSize)
        return std::unexpected(QStringLiteral("it is larger than %1 bytes").arg(maximumJsonFileSize));
    bytes.resize(filled);
    return bytes;
}

} // namespace talvorn::platform::DefaultsFiles
