/*
 * Carries out each file operation as a Linux system call on descriptors and returns either its
 * value or the errno. The three opening methods go through one helper, which adds the flags
 * against following a final link and against inheritance by executed programs. Failures are read
 * from errno immediately after the call, so no other call may come between. Nothing is kept
 * between calls, and descriptors handed out stay open until the caller passes them to the closing
 * method.
 */
#include "TALVORN/output/FileOpsLinux.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Must run directly after the failed call, since any later library call may overwrite errno. EIO
// stands in for an errno of 0, so an error never carries the value that means success.
std::unexpected<int> lastError()
{
    return std::unexpected(errno != 0 ? errno : EIO);
}

std::expected<int, int> openAt(int folderFd, const QByteArray& name, int flags, mode_t mode = 0)
{
    // A signal can interrupt an open before it completes, so EINTR starts it again; other errors
    // go back to the caller.
    for (;;) {
        const int fd = ::openat(folderFd, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0)
            return fd;
        if (errno != EINTR)
            return lastError();
    }
}

} // namespace

std::expected<FileStatus, int> FileOpsLinux::status(int folderFd, const QByteArray& name)
{
    struct statx s {};
    // Without AT_EMPTY_PATH an empty name would fail with ENOENT; with it, folderFd itself is
    // described.
    const int flags = AT_SYMLINK_NOFOLLOW | (name.isEmpty() ? AT_EMPTY_PATH : 0);
    if (::statx(folderFd, name.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &s) != 0)
        return lastError();
    FileStatus status;
    status.mode = s.stx_mode;
    status.device = makedev(s.stx_dev_major, s.stx_dev_minor);
    status.inode = s.stx_ino;
    // The kernel sets this bit only when it filled in the birth time, so without it the zero
    // fields must not be read as a date.
    status.hasBirth = (s.stx_mask & STATX_BTIME) != 0;
    if (status.hasBirth) {
        status.birthSeconds = s.stx_btime.tv_sec;
        status.birthNanoseconds = s.stx_btime.tv_nsec;
    }
    status.size = qint64(s.stx_size);
    status.modifiedSeconds = s.stx_mtime.tv_sec;
    status.modifiedNanoseconds = s.stx_mtime.tv_nsec;
    status.changedSeconds = s.stx_ctime.tv_sec;
    status.changedNanoseconds = s.stx_ctime.tv_nsec;
    status.blocks = qint64(s.stx_blocks);
    return status;
}

std::expected<int, int> FileOpsLinux::openFolder(int folderFd, const QByteArray& name)
{
    // Non-blocking: a FIFO put in the folder's place fails the directory test instead of waiting.
    return openAt(folderFd, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK);
}

std::expected<int, int> FileOpsLinux::openForReading(int folderFd, const QByteArray& name)
{
    return openAt(folderFd, name, O_RDONLY | O_NONBLOCK);
}

std::expected<int, int> FileOpsLinux::createFile(int folderFd, const QByteArray& name, quint32 mode)
{
    // The process umask still clears bits from the mode: 0666 under umask 022 gives 0644.
    return openAt(folderFd, name, O_WRONLY | O_CREAT | O_EXCL, mode_t(mode));
}

std::expected<void, int> FileOpsLinux::makeFolder(int folderFd, const QByteArray& name, quint32 mode)
{
    if (::mkdirat(folderFd, name.constData(), mode_t(mode)) != 0)
        return lastError();
    return {};
}

std::expected<void, int> FileOpsLinux::remove(int folderFd, const QByteArray& name, bool folder)
{
    // AT_REMOVEDIR removes only an empty folder, and without it a folder is refused, so `folder`
    // must match the item's kind.
    if (::unlinkat(folderFd, name.constData(), folder ? AT_REMOVEDIR : 0) != 0)
        return lastError();
    return {};
}

std::expected<qint64, int> FileOpsLinux::write(int fd, const char* data, qint64 size)
{
    // May write fewer bytes than asked: 4096 of 10000 returns 4096, and the caller has to continue
    // with the rest.
    const ssize_t written = ::write(fd, data, size_t(size));
    if (written < 0)
        return lastError();
    return qint64(written);
}

std::expected<qint64, int> FileOpsLinux::read(int fd, char* data, qint64 size)
{
    // A result of 0 for a nonzero size means end of file, not an error.
    const ssize_t got = ::read(fd, data, size_t(size));
    if (got < 0)
        return lastError();
    return qint64(got);
}

std::expected<void, int> FileOpsLinux::sync(int fd)
{
    if (::fsync(fd) != 0)
        return lastError();
    return {};
}

std::expected<void, int> FileOpsLinux::syncFileSystem(int fd)
{
    if (::syncfs(fd) != 0)
        return lastError();
    return {};
}

std::expected<void, int> FileOpsLinux::renameNew(int folderFd, const QByteArray& from, const QByteArray& to)
{
    // The kernel checks and renames in one step, so no other process can take the name between the
    // two.
    if (::renameat2(folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE) != 0)
        return lastError();
    return {};
}

std::expected<int, int> FileOpsLinux::duplicate(int fd)
{
    // The copy shares its file offset with the original, and a plain dup would lose the
    // close-on-exec flag.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return lastError();
    return copy;
}

void FileOpsLinux::close(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

std::expected<qint64, int> FileOpsLinux::attributeSize(int fd, const char* name)
{
    const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0)
        return lastError();
    return qint64(size);
}

std::expected<QByteArray, int> FileOpsLinux::readAttribute(int fd, const char* name, qint64 size)
{
    QByteArray value(size, Qt::Uninitialized);
    // If the attribute has grown beyond `size` since it was measured, this fails with ERANGE
    // instead of returning a cut value.
    const ssize_t got = ::fgetxattr(fd, name, value.data(), size_t(size));
    if (got < 0)
        return lastError();
    // Drops the uninitialized tail when the attribute has shrunk: 40 bytes read into 64 leave 40.
    value.truncate(got);
    return value;
}

std::expected<void, int> FileOpsLinux::setAttribute(int fd, const char* name, const QByteArray& value)
{
    if (::fsetxattr(fd, name, value.constData(), size_t(value.size()), 0) != 0)
        return lastError();
    return {};
}

std::expected<qint64, int> FileOpsLinux::availableBytes(int fd)
{
    struct statvfs s {};
    if (::fstatvfs(fd, &s) != 0)
        return lastError();
    // Blocks are counted in f_frsize units: 1000 blocks of 4096 bytes give 4096000.
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

} // namespace talvorn
