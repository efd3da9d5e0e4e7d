#include "platform/files/FileDescriptor.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace talvorn::platform {

FileDescriptor FileDescriptor::holdingLock(int fd) noexcept {
    FileDescriptor owner(fd);
    owner.m_locked = fd >= 0;
    return owner;
}

FileDescriptor::FileDescriptor(FileDescriptor&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_locked(std::exchange(other.m_locked, false))
    , m_closer(std::exchange(other.m_closer, nullptr)) {}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_locked = std::exchange(other.m_locked, false);
        m_closer = std::exchange(other.m_closer, nullptr);
    }
    return *this;
}

FileDescriptor::~FileDescriptor() {
    // A destructor must not change the errno a caller is about to read.
    const int saved = errno;
    close();
    errno = saved;
}

int FileDescriptor::release() noexcept {
    m_locked = false;
    return std::exchange(m_fd, -1);
}

void FileDescriptor::reset(int fd) noexcept {
    close();
    m_fd = fd;
}

bool FileDescriptor::close() noexcept {
    if (m_fd < 0)
        return true;
    const int fd = std::exchange(m_fd, -1);
    if (std::exchange(m_locked, false))
        ::flock(fd, LOCK_UN);
    if (m_closer) {
        m_closer->closeDescriptor(fd);
        return true;
    }
    return ::close(fd) == 0;
}

FileDescriptor FileDescriptor::open(const QString& path, int flags, mode_t mode) {
    return FileDescriptor(::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

FileDescriptor FileDescriptor::openAt(int folderFd, const char* name, int flags, mode_t mode) {
    return FileDescriptor(::openat(folderFd, name, flags | O_NOFOLLOW | O_CLOEXEC, mode));
}

FileDescriptor FileDescriptor::openFolder(const QString& path) {
    return open(path, O_RDONLY | O_DIRECTORY);
}

FileDescriptor FileDescriptor::openFolderAt(int folderFd, const char* name) {
    return openAt(folderFd, name, O_RDONLY | O_DIRECTORY);
}

} // namespace talvorn::platform
