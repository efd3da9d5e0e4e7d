#pragma once

#include "platform/files/FileDescriptor.h"

#include <QByteArray>
#include <QtGlobal>

#include <expected>

namespace talvorn {

// One status record of an item, as the output layer reads it: never through a final link.
struct FileStatus {
    quint32 mode = 0;
    quint64 device = 0;
    quint64 inode = 0;
    bool hasBirth = false; // a file system without birth times (NFS, some FUSE) reports none
    qint64 birthSeconds = 0;
    qint64 birthNanoseconds = 0;
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    qint64 changedSeconds = 0;
    qint64 changedNanoseconds = 0;
    // 512-byte units the item occupies on its volume.
    qint64 blocks = 0;
};

// The descriptor-level file calls of the output layer, behind one seam so tests can fail any of them
// (EIO, ENOSPC, EOPNOTSUPP) or kill the process at a chosen call. Every call answers errno on failure.
// Names are single components relative to an open folder; nothing here follows a final link, and every
// descriptor is close-on-exec. Callable from any thread; an instance holds no per-call state.
class FileOps : public platform::FileDescriptor::Closer {
public:
    virtual ~FileOps() = default;

    // statx without following a final link; an empty name asks for the descriptor itself.
    virtual std::expected<FileStatus, int> status(int folderFd, const QByteArray& name) = 0;
    // Opens a folder read-only; fails with ELOOP or ENOTDIR when the name is a link or not a folder.
    virtual std::expected<int, int> openFolder(int folderFd, const QByteArray& name) = 0;
    // Opens for re-reading without blocking on a FIFO that took the name's place.
    virtual std::expected<int, int> openForReading(int folderFd, const QByteArray& name) = 0;
    // Makes a new file exclusively (EEXIST when the name is taken, a dangling link included).
    virtual std::expected<int, int> createFile(int folderFd, const QByteArray& name, quint32 mode) = 0;
    virtual std::expected<void, int> makeFolder(int folderFd, const QByteArray& name, quint32 mode) = 0;
    virtual std::expected<void, int> remove(int folderFd, const QByteArray& name, bool folder) = 0;
    virtual std::expected<qint64, int> write(int fd, const char* data, qint64 size) = 0;
    virtual std::expected<qint64, int> read(int fd, char* data, qint64 size) = 0;
    virtual std::expected<void, int> sync(int fd) = 0;
    // Flushes the whole file system the descriptor lies on: one wait for a job's many files.
    virtual std::expected<void, int> syncFileSystem(int fd) = 0;
    // Gives an item of the folder a new name in it, never replacing one (EEXIST when taken).
    virtual std::expected<void, int> renameNew(int folderFd, const QByteArray& from, const QByteArray& to) = 0;
    virtual std::expected<int, int> duplicate(int fd) = 0;
    virtual void close(int fd) = 0;
    void closeDescriptor(int fd) final { close(fd); }
    // Extended attributes of an open descriptor; ENODATA when the attribute is absent.
    virtual std::expected<qint64, int> attributeSize(int fd, const char* name) = 0;
    virtual std::expected<QByteArray, int> readAttribute(int fd, const char* name, qint64 size) = 0;
    virtual std::expected<void, int> setAttribute(int fd, const char* name, const QByteArray& value) = 0;
    // Bytes an unprivileged user may still write on the descriptor's file system (f_bavail × f_frsize).
    virtual std::expected<qint64, int> availableBytes(int fd) = 0;
};

} // namespace talvorn
