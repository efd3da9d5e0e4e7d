#pragma once

#include "TALVORN/files/duplicates/DuplicateScanner.h"
#include "TALVORN/vocabulary/FolderAccessing.h"
#include "TALVORN/output/FileOpsLinux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <functional>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>

namespace talvorn::testing {

// Folder references for tests: the identity is the folder's own inode and birth time on a volume
// named "test", and resolving finds the folder at its path or at `moved` when set.
class TestFolderAccess final : public FolderAccessing {
public:
    std::expected<SavedFolderReference, FolderFavoritesError> makeReference(const QString& path, std::stop_token stop) override {
        // Held while a test looks at a scan in progress; never longer than 20 s.
        for (int waited = 0; hold && !stop.stop_requested() && waited < 20'000; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (stop.stop_requested())
            return std::unexpected(FolderFavoritesError::cancelled);
        struct statx facts {};
        if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &facts) != 0)
            return std::unexpected(FolderFavoritesError::chooseFolder);
        ++made;
        return SavedFolderReference{QByteArray("test:") + path.toUtf8(), path,
                                    FolderIdentity{QStringLiteral("test"), facts.stx_ino, facts.stx_btime.tv_sec, facts.stx_btime.tv_nsec}};
    }
    std::expected<QString, FolderFavoritesError> resolve(const SavedFolderReference& reference, std::stop_token stop) override {
        if (stop.stop_requested())
            return std::unexpected(FolderFavoritesError::cancelled);
        const int call = ++resolved;
        const QString path = (movedAfter >= 0 && call > movedAfter) ? moved : reference.lastKnownPath;
        struct statx facts {};
        if (::statx(AT_FDCWD, QFile::encodeName(path).constData(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &facts) != 0)
            return std::unexpected(FolderFavoritesError::unavailable);
        if (facts.stx_ino != reference.identity.inode || facts.stx_btime.tv_sec != reference.identity.birthSeconds)
            return std::unexpected(FolderFavoritesError::changed);
        return path;
    }

    // From the `movedAfter`+1st resolve on, the folder is found at `moved`.
    QString moved;
    int movedAfter = -1;
    std::atomic<int> resolved = 0;
    std::atomic<int> made = 0;
    std::atomic<bool> hold = false;
};

// The real descriptor calls with faults keyed by name: a status from another device, a folder or file
// that cannot be opened, and a hook before a file's first read. The faults are set before a scan; the
// scan's readers may call from several threads at once. It also counts what was read of each file
// name and how many files were open for reading at once.
class ScriptedFileOps final : public FileOps {
public:
    QSet<QByteArray> otherDevice;
    QSet<QByteArray> unopenable;
    QSet<QByteArray> unreadable;
    // Runs once before the first read of a file opened under that name.
    QHash<QByteArray, std::function<void()>> beforeFirstRead;

    // The bytes read through descriptors opened under each name, and the most files open for
    // reading at once, since the last `resetCounts`.
    QHash<QByteArray, qint64> bytesRead() {
        const std::lock_guard lock(m_lock);
        return m_bytesRead;
    }
    int mostOpenAtOnce() {
        const std::lock_guard lock(m_lock);
        return m_mostOpen;
    }
    void resetCounts() {
        const std::lock_guard lock(m_lock);
        m_bytesRead.clear();
        m_mostOpen = int(m_names.size());
    }

    std::expected<FileStatus, int> status(int folderFd, const QByteArray& name) override {
        auto status = m_real.status(folderFd, name);
        if (status && otherDevice.contains(name))
            status->device += 1;
        return status;
    }
    std::expected<int, int> openFolder(int folderFd, const QByteArray& name) override {
        if (unopenable.contains(name))
            return std::unexpected(EACCES);
        return m_real.openFolder(folderFd, name);
    }
    std::expected<int, int> openForReading(int folderFd, const QByteArray& name) override {
        if (unreadable.contains(name))
            return std::unexpected(EACCES);
        auto fd = m_real.openForReading(folderFd, name);
        const std::lock_guard lock(m_lock);
        if (fd && beforeFirstRead.contains(name))
            m_pending.insert(key(*fd), name);
        if (fd) {
            m_names.insert(key(*fd), name);
            m_mostOpen = std::max(m_mostOpen, int(m_names.size()));
        }
        return fd;
    }
    std::expected<int, int> createFile(int f, const QByteArray& n, quint32 m) override { return m_real.createFile(f, n, m); }
    std::expected<void, int> makeFolder(int f, const QByteArray& n, quint32 m) override { return m_real.makeFolder(f, n, m); }
    std::expected<void, int> remove(int f, const QByteArray& n, bool d) override { return m_real.remove(f, n, d); }
    std::expected<qint64, int> write(int fd, const char* d, qint64 s) override { return m_real.write(fd, d, s); }
    std::expected<qint64, int> read(int fd, char* data, qint64 size) override {
        std::function<void()> hook;
        {
            const std::lock_guard lock(m_lock);
            if (const auto name = m_pending.take(key(fd)); !name.isEmpty())
                hook = beforeFirstRead.take(name);
        }
        if (hook)
            hook();
        auto got = m_real.read(fd, data, size);
        if (got && *got > 0) {
            const std::lock_guard lock(m_lock);
            if (const auto name = m_names.constFind(key(fd)); name != m_names.cend())
                m_bytesRead[*name] += *got;
        }
        return got;
    }
    std::expected<void, int> sync(int fd) override { return m_real.sync(fd); }
    std::expected<void, int> syncFileSystem(int fd) override { return m_real.syncFileSystem(fd); }
    std::expected<void, int> renameNew(int f, const QByteArray& a, const QByteArray& b) override { return m_real.renameNew(f, a, b); }
    std::expected<int, int> duplicate(int fd) override { return m_real.duplicate(fd); }
    void close(int fd) override {
        {
            const std::lock_guard lock(m_lock);
            m_pending.remove(key(fd));
            m_names.remove(key(fd));
        }
        m_real.close(fd);
    }
    std::expected<qint64, int> attributeSize(int fd, const char* n) override { return m_real.attributeSize(fd, n); }
    std::expected<QByteArray, int> readAttribute(int fd, const char* n, qint64 s) override { return m_real.readAttribute(fd, n, s); }
    std::expected<void, int> setAttribute(int fd, const char* n, const QByteArray& v) override { return m_real.setAttribute(fd, n, v); }
    std::expected<qint64, int> availableBytes(int fd) override { return m_real.availableBytes(fd); }

private:
    // Reader threads keep descriptor tables of their own, where one number can name different files
    // at once: a descriptor is known by its thread and number. Each thread reads and closes what it opened.
    static std::pair<size_t, int> key(int fd) { return {std::hash<std::thread::id>()(std::this_thread::get_id()), fd}; }

    FileOpsLinux m_real;
    std::mutex m_lock;
    QHash<std::pair<size_t, int>, QByteArray> m_pending;
    QHash<std::pair<size_t, int>, QByteArray> m_names; // of the files open for reading
    QHash<QByteArray, qint64> m_bytesRead;
    int m_mostOpen = 0;
};

inline void writeFile(const QString& path, const QByteArray& contents) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

inline DuplicateScanner::Dependencies scannerDependencies(std::shared_ptr<FolderAccessing> access, FileOps& ops,
                                                          DuplicateScanner::Limits limits = {}) {
    return DuplicateScanner::Dependencies{std::move(access), ops, [](const QString&) { return std::optional<bool>(true); }, limits};
}

} // namespace talvorn::testing
