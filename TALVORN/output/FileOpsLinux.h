/*
 * Declares the Linux implementation of the output layer's file calls, which callers reach through
 * the FileOps interface. It adds no fields, so one instance can serve several threads, while the
 * descriptors themselves remain the callers' to close.
 */
#pragma once

#include "TALVORN/output/FileOps.h"

namespace talvorn {

// The real calls: statx with the birth time, openat with O_NOFOLLOW|O_CLOEXEC, O_EXCL creation,
// mkdirat, unlinkat, fsync, *xattr on descriptors and fstatvfs.
class FileOpsLinux final : public FileOps {
public:
    std::expected<FileStatus, int> status(int folderFd, const QByteArray& name) override;
    std::expected<int, int> openFolder(int folderFd, const QByteArray& name) override;
    std::expected<int, int> openForReading(int folderFd, const QByteArray& name) override;
    std::expected<int, int> createFile(int folderFd, const QByteArray& name, quint32 mode) override;
    std::expected<void, int> makeFolder(int folderFd, const QByteArray& name, quint32 mode) override;
    std::expected<void, int> remove(int folderFd, const QByteArray& name, bool folder) override;
    // A single write attempt: the returned count may be below `size`, and EINTR reaches the
    // caller.
    std::expected<qint64, int> write(int fd, const char* data, qint64 size) override;
    std::expected<qint64, int> read(int fd, char* data, qint64 size) override;
    std::expected<void, int> sync(int fd) override;
    std::expected<void, int> syncFileSystem(int fd) override;
    std::expected<void, int> renameNew(int folderFd, const QByteArray& from, const QByteArray& to) override;
    std::expected<int, int> duplicate(int fd) override;
    // The base class's closeDescriptor ends up here; a negative descriptor is ignored, and a
    // failing close is not reported.
    void close(int fd) override;
    std::expected<qint64, int> attributeSize(int fd, const char* name) override;
    // `size` is the buffer's capacity, normally taken from attributeSize just before; the result
    // may be shorter.
    std::expected<QByteArray, int> readAttribute(int fd, const char* name, qint64 size) override;
    std::expected<void, int> setAttribute(int fd, const char* name, const QByteArray& value) override;
    std::expected<qint64, int> availableBytes(int fd) override;
};

} // namespace talvorn
