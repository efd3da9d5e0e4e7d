/*
 * Hands each operation to its POSIX call and returns the result untouched, so short reads and
 * writes and interrupted calls are left to the caller. Operations that take a folder descriptor
 * stay with that open folder even if its path is renamed meanwhile. Only list adds logic of its
 * own.
 */
#include "TALVORN/maintenance/transfer/ConfigurationFileOps.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace talvorn {

std::shared_ptr<ConfigurationFileOps> ConfigurationFileOps::system() {
    return std::make_shared<ConfigurationFileOps>();
}

int ConfigurationFileOps::makeFolder(const QByteArray& path, mode_t mode) {
    return ::mkdir(path.constData(), mode);
}

int ConfigurationFileOps::openFolder(const QByteArray& path) {
    // Fails if the last part of the path is a link or not a directory; links earlier in the path
    // are still followed.
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int ConfigurationFileOps::openAt(int folder, const QByteArray& name, int flags, mode_t mode) {
    return ::openat(folder, name.constData(), flags, mode);
}

ssize_t ConfigurationFileOps::read(int file, void* buffer, size_t size) {
    return ::read(file, buffer, size);
}

ssize_t ConfigurationFileOps::write(int file, const void* bytes, size_t size) {
    return ::write(file, bytes, size);
}

int ConfigurationFileOps::syncFile(int file) {
    return ::fsync(file);
}

int ConfigurationFileOps::syncFolder(int folder) {
    return ::fsync(folder);
}

int ConfigurationFileOps::renameAt(int folder, const QByteArray& from, const QByteArray& to) {
    // Both names are in the same folder, and an existing target is replaced in one step.
    return ::renameat(folder, from.constData(), folder, to.constData());
}

int ConfigurationFileOps::unlinkAt(int folder, const QByteArray& name) {
    return ::unlinkat(folder, name.constData(), 0);
}

int ConfigurationFileOps::lockExclusive(int file) {
    // Fails with EWOULDBLOCK when the lock is held through another open of the file.
    return ::flock(file, LOCK_EX | LOCK_NB);
}

int ConfigurationFileOps::close(int file) {
    return ::close(file);
}

int ConfigurationFileOps::statusOf(int file, struct stat* status) {
    return ::fstat(file, status);
}

int ConfigurationFileOps::statusAt(int folder, const QByteArray& name, struct stat* status) {
    return ::fstatat(folder, name.constData(), status, AT_SYMLINK_NOFOLLOW);
}

int ConfigurationFileOps::statusOfPath(const QByteArray& path, struct stat* status) {
    return ::stat(path.constData(), status);
}

std::optional<QStringList> ConfigurationFileOps::list(int folder, qsizetype limit) {
    // The stream takes its own descriptor, so the caller's stays open and its own.
    const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return std::nullopt;
    // The copy shares its read position with the caller's descriptor, so without the rewind below
    // a second listing would start where the first ended. On success the stream owns the copy and
    // closedir closes it; on failure it must be closed here.
    DIR* stream = ::fdopendir(copy);
    if (!stream) {
        ::close(copy);
        return std::nullopt;
    }
    ::rewinddir(stream);
    QStringList names;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each read that follows a stored name.
    errno = 0;
    while (const dirent* entry = ::readdir(stream)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        names.append(QFile::decodeName(entry->d_name));
        // With a limit of 100 this stops at 101 names, which lets the caller tell a folder over
        // the limit from one exactly at it.
        if (names.size() > limit)
            break;
        errno = 0;
    }
    // Read before closedir, which may change errno. The size test is needed because the early
    // break skips the reset, so errno may then hold a leftover value.
    const bool failed = errno != 0 && names.size() <= limit;
    ::closedir(stream);
    if (failed)
        return std::nullopt;
    return names;
}

} // namespace talvorn
