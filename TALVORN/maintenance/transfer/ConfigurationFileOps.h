#pragma once

#include "platform/files/FileDescriptor.h"

#include <QByteArray>
#include <QStringList>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/types.h>

namespace talvorn {

// The POSIX calls through which the configuration store touches its folder, one virtual per call so
// that tests can record their order, fail one of them or stop the process before a given one. Each
// answers as the call itself does (-1 with errno set on failure).
//
// The calls that change what is on disk are the mutating ones: creating a folder or a file, writing,
// flushing a file or the folder, renaming and removing. Threading: the store calls them from
// whichever thread runs it; an implementation keeps no state that two stores could share unsafely.
class ConfigurationFileOps : public platform::FileDescriptor::Closer {
public:
    virtual ~ConfigurationFileOps() = default;

    // The plain system calls.
    static std::shared_ptr<ConfigurationFileOps> system();

    virtual int makeFolder(const QByteArray& path, mode_t mode);
    // The folder itself: read-only, no link followed, closed on exec.
    virtual int openFolder(const QByteArray& path);
    virtual int openAt(int folder, const QByteArray& name, int flags, mode_t mode);
    virtual ssize_t read(int file, void* buffer, size_t size);
    virtual ssize_t write(int file, const void* bytes, size_t size);
    virtual int syncFile(int file);
    virtual int syncFolder(int folder);
    virtual int renameAt(int folder, const QByteArray& from, const QByteArray& to);
    virtual int unlinkAt(int folder, const QByteArray& name);
    // An exclusive lock that never waits (flock LOCK_EX | LOCK_NB).
    virtual int lockExclusive(int file);
    virtual int close(int file);
    void closeDescriptor(int file) final { close(file); }
    virtual int statusOf(int file, struct stat* status);
    // The status of a name in the folder without following a final link.
    virtual int statusAt(int folder, const QByteArray& name, struct stat* status);
    // The status of a path, links followed: the existence tests.
    virtual int statusOfPath(const QByteArray& path, struct stat* status);
    // Every entry of the open folder, hidden ones included (not "." and ".."), stopping once more than
    // `limit` were seen; nothing when the folder cannot be read.
    virtual std::optional<QStringList> list(int folder, qsizetype limit);
};

} // namespace talvorn
