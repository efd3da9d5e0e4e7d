/*
 * Lets a test read the order of the transfer's mutating file calls and make a chosen one fail. The
 * overrides build a short entry and pass it through one private gate, which logs it and decides
 * whether the base class does the work or the caller gets -1. The log is shared, so a test that
 * keeps the pointer can go on reading it after handing the object over.
 */
#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationFileOps.h"

#include <QByteArray>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <memory>

namespace talvorn::testing {

// The real calls, each mutating one written to `log` as "<call> <name>" ("rename status.json",
// "unlink pending.json", "sync folder", "create .transaction-…", "write", "sync file"). `refuse`
// names one such entry (by its beginning) whose call then fails with EIO, once or always.
class RecordingFileOps final : public ConfigurationFileOps {
public:
    explicit RecordingFileOps(std::shared_ptr<QStringList> log = std::make_shared<QStringList>())
        : log(std::move(log)) {}

    std::shared_ptr<QStringList> log;
    QString refuse;
    bool refuseOnce = true;

    int makeFolder(const QByteArray& path, mode_t mode) override {
        return admitted(QStringLiteral("mkdir ") + QString::fromUtf8(path)) ? ConfigurationFileOps::makeFolder(path, mode)
                                                                            : -1;
    }
    int openAt(int folder, const QByteArray& name, int flags, mode_t mode) override {
        // Opening without O_CREAT changes nothing on disk, so it goes straight through, neither
        // logged nor refused.
        if ((flags & O_CREAT) && !admitted(QStringLiteral("create ") + QString::fromUtf8(name)))
            return -1;
        return ConfigurationFileOps::openAt(folder, name, flags, mode);
    }
    ssize_t write(int file, const void* bytes, size_t size) override {
        return admitted(QStringLiteral("write")) ? ConfigurationFileOps::write(file, bytes, size) : -1;
    }
    int syncFile(int file) override {
        return admitted(QStringLiteral("sync file")) ? ConfigurationFileOps::syncFile(file) : -1;
    }
    int syncFolder(int folder) override {
        return admitted(QStringLiteral("sync folder")) ? ConfigurationFileOps::syncFolder(folder) : -1;
    }
    int renameAt(int folder, const QByteArray& from, const QByteArray& to) override {
        return admitted(QStringLiteral("rename ") + QString::fromUtf8(to)) ? ConfigurationFileOps::renameAt(folder, from, to)
                                                                          : -1;
    }
    int unlinkAt(int folder, const QByteArray& name) override {
        return admitted(QStringLiteral("unlink ") + QString::fromUtf8(name)) ? ConfigurationFileOps::unlinkAt(folder, name)
                                                                            : -1;
    }

private:
    bool admitted(const QString& entry) {
        // Logged before the refusal is decided, so a refused call still shows in the log.
        log->append(entry);
        if (refuse.isEmpty() || !entry.startsWith(refuse))
            return true;
        // Clearing `refuse` lets a retry of the same call succeed. The match is by beginning:
        // "sync f" would hit "sync file" or "sync folder", whichever comes first.
        if (refuseOnce)
            refuse.clear();
        // Set after the string work, which could itself change errno, so the caller reads EIO
        // beside the -1.
        errno = EIO;
        return false;
    }
};

} // namespace talvorn::testing
