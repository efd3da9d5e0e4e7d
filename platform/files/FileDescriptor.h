#pragma once

#include <QString>

#include <sys/types.h>

namespace talvorn::platform {

// One open file descriptor, owned: closed when the owner goes, handed on by moving. Code that works
// below a folder it opened (openat and friends) keeps each descriptor in one of these, so no return
// path leaks one. An owner made by holdingLock() also releases its flock() lock before it closes, so
// the lock goes at once even while a forked child still holds a copy of the descriptor.
class FileDescriptor final {
public:
    // Code whose file calls sit behind a seam that must see every close (so a test can follow which
    // descriptors are open) hands that seam in; the owner then closes through it.
    class Closer {
    public:
        virtual void closeDescriptor(int fd) = 0;

    protected:
        ~Closer() = default;
    };

    FileDescriptor() = default;
    // Takes `fd`, which may be negative (a failed open): then the owner holds nothing and errno is left
    // as the open set it.
    explicit FileDescriptor(int fd) noexcept
        : m_fd(fd) {}
    // `closer` must outlive the owner and every owner it is moved into.
    FileDescriptor(int fd, Closer& closer) noexcept
        : m_fd(fd)
        , m_closer(&closer) {}
    static FileDescriptor holdingLock(int fd) noexcept;

    FileDescriptor(FileDescriptor&& other) noexcept;
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor();

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    // Gives up ownership (and the duty to unlock) without closing.
    int release() noexcept;
    // Closes what it holds and takes `fd` in its place.
    void reset(int fd = -1) noexcept;
    // Closes now, for a writer that must know its data reached the file: false when close() failed
    // (errno says why). Holding nothing is no failure; a Closer reports none.
    bool close() noexcept;

    // Opens through no link at the last name, close-on-exec: open(2) and openat(2) with O_NOFOLLOW and
    // O_CLOEXEC added to `flags`. A failure holds nothing and leaves errno set.
    static FileDescriptor open(const QString& path, int flags, mode_t mode = 0);
    static FileDescriptor openAt(int folderFd, const char* name, int flags, mode_t mode = 0);
    // A folder, read-only; ELOOP or ENOTDIR when a link or something else has its name.
    static FileDescriptor openFolder(const QString& path);
    static FileDescriptor openFolderAt(int folderFd, const char* name);

private:
    int m_fd = -1;
    bool m_locked = false;
    Closer* m_closer = nullptr;
};

} // namespace talvorn::platform
