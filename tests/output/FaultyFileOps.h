#pragma once

#include "TALVORN/output/FileOps.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

namespace talvorn::testing {

// The real file calls with faults on demand: a chosen call fails with a chosen errno (EIO, ENOSPC,
// EOPNOTSUPP…), or the process is killed (SIGKILL) just before a chosen call of a kind, the way a
// crash or power cut would stop it. Counts every call so a test can first learn how many there are.
class FaultyFileOps final : public FileOps {
public:
    enum class Call {
        status, openFolder, openForReading, createFile, makeFolder, remove, write, read, sync, duplicate,
        attributeSize, readAttribute, setAttribute, availableBytes, syncFileSystem, renameNew,
    };

    explicit FaultyFileOps(FileOps& real);

    // The `nth` call (from 1) of `call` fails with `error`; 0 fails every one of them.
    void failAt(Call call, int nth, int error);
    // Crash kinds as the system calls are named: write, fsync, syncfs, mkdirat, openat, unlinkat, renameat2.
    void crashAt(const QString& kind, int nth);
    int kindCount(const QString& kind) const { return m_kindCounts.value(kind); }
    int count(Call call) const { return m_counts.value(call); }
    // When set, the free space of the volume: it shrinks by every byte written, as a real one does.
    std::optional<qint64> availableBytesOverride;
    // Called before every call with its kind and descriptor, for races and for ordering checks.
    std::function<void(Call, int fd)> beforeCall;

    std::expected<FileStatus, int> status(int folderFd, const QByteArray& name) override;
    std::expected<int, int> openFolder(int folderFd, const QByteArray& name) override;
    std::expected<int, int> openForReading(int folderFd, const QByteArray& name) override;
    std::expected<int, int> createFile(int folderFd, const QByteArray& name, quint32 mode) override;
    std::expected<void, int> makeFolder(int folderFd, const QByteArray& name, quint32 mode) override;
    std::expected<void, int> remove(int folderFd, const QByteArray& name, bool folder) override;
    std::expected<qint64, int> write(int fd, const char* data, qint64 size) override;
    std::expected<qint64, int> read(int fd, char* data, qint64 size) override;
    std::expected<void, int> sync(int fd) override;
    std::expected<void, int> syncFileSystem(int fd) override;
    std::expected<void, int> renameNew(int folderFd, const QByteArray& from, const QByteArray& to) override;
    std::expected<int, int> duplicate(int fd) override;
    void close(int fd) override;
    std::expected<qint64, int> attributeSize(int fd, const char* name) override;
    std::expected<QByteArray, int> readAttribute(int fd, const char* name, qint64 size) override;
    std::expected<void, int> setAttribute(int fd, const char* name, const QByteArray& value) override;
    std::expected<qint64, int> availableBytes(int fd) override;

private:
    struct Fault {
        Call call;
        int nth;
        int error;
    };
    // The errno to fail this call with, 0 to let it through; kills the process at a crash point.
    int enter(Call call, int fd);

    FileOps& m_real;
    QList<Fault> m_faults;
    QMap<Call, int> m_counts;
    QMap<QString, int> m_kindCounts;
    QString m_crashKind;
    int m_crashAt = 0;
};

} // namespace talvorn::testing
