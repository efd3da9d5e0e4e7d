/*
 * Reads, creates, replaces and removes small files in one folder, reaching each through a freshly
 * opened and checked folder handle. Changes are flushed to the file and then to the folder,
 * because a file's name is stored in the folder and could be lost in a crash although the contents
 * were saved. No descriptor is kept between calls, so the folder's owner and mode are checked anew
 * each time.
 */
#include "Quorvel/StateFolder.h"

#include <QFile>
#include <QUuid>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

StateFolder::StateFolder(QString path, uid_t owner)
    : m_path(std::move(path))
    , m_owner(owner) {}

// Returns a descriptor the caller must close, or -1.
int StateFolder::openFolder() const {
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status {};
    // Checks the open handle rather than the path, so the folder examined is the very one used
    // afterwards, even if the path is swapped meanwhile.
    if (::fstat(fd, &status) != 0 || status.st_uid != m_owner || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::expected<std::optional<QByteArray>, bool> StateFolder::read(const QString& name, qint64 maxBytes) const {
    const int folder = openFolder();
    if (folder < 0)
        return std::unexpected(false);
    // O_NONBLOCK keeps the open from hanging on a named pipe without a writer; the regular-file
    // check below then turns it down.
    const int fd = ::openat(folder, QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    // Saved at once, since close may overwrite errno and the missing-file case depends on it.
    const int openError = errno;
    ::close(folder);
    if (fd < 0) {
        // Only a missing file is "no journal"; any other error is a failure, so a caller cannot
        // take an unreadable journal for an absent one.
        if (openError == ENOENT)
            return std::optional<QByteArray>{};
        return std::unexpected(false);
    }
    struct stat status {};
    const bool accepted = ::fstat(fd, &status) == 0 && status.st_uid == m_owner && status.st_nlink == 1 &&
                          S_ISREG(status.st_mode) && (status.st_mode & (S_IRWXG | S_IRWXO)) == 0 &&
                          status.st_size >= 0 && status.st_size <= maxBytes;
    if (!accepted) {
        ::close(fd);
        return std::unexpected(false);
    }
    QByteArray bytes(qsizetype(status.st_size), '\0');
    qsizetype got = 0;
    // A read may return fewer bytes than asked for, so it continues from `got`. An error or an
    // early end, as when the file has shrunk since fstat, leaves `got` short and the call fails
    // instead of returning part of a journal.
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, size_t(bytes.size() - got));
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    if (got != bytes.size())
        return std::unexpected(false);
    return std::optional<QByteArray>{bytes};
}

bool StateFolder::create(const QString& name, const QByteArray& bytes) const {
    const int folder = openFolder();
    if (folder < 0)
        return false;
    const QByteArray file = QFile::encodeName(name);
    // O_EXCL makes this fail if the name already exists, so an existing journal is never
    // overwritten.
    const int fd = ::openat(folder, file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        ::close(folder);
        return false;
    }
    const bool written = !bytes.isEmpty() ? ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() : true;
    if (!written) {
        // An empty or partial journal would block every later recovery: nothing was taken over yet.
        ::close(fd);
        ::unlinkat(folder, file.constData(), 0);
        ::fsync(folder);
        ::close(folder);
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    const bool folderSynced = ::fsync(folder) == 0;
    ::close(folder);
    return synced && folderSynced;
}

bool StateFolder::replace(const QString& name, const QByteArray& bytes, mode_t mode) const {
    const int folder = openFolder();
    if (folder < 0)
        return false;
    // The temporary file is made in the same folder, so the rename stays within one file system
    // and swaps the name in a single step. The steps below stop at the first failure, so the
    // rename is reached only once the new bytes are flushed.
    const QByteArray temporary =
        QFile::encodeName(QLatin1Char('.') + name + QLatin1Char('.') +
                          QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
    const int fd = ::openat(folder, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
        ::close(folder);
        return false;
    }
    // The umask must not narrow a mode asked for on purpose (a file others read, such as a threshold).
    const bool done = ::fchmod(fd, mode) == 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size() && ::fsync(fd) == 0 &&
                      ::renameat(folder, temporary.constData(), folder, QFile::encodeName(name).constData()) == 0 &&
                      ::fsync(folder) == 0;
    ::close(fd);
    ::unlinkat(folder, temporary.constData(), 0); // already gone after the rename
    ::close(folder);
    return done;
}

bool StateFolder::remove(const QString& name) const {
    const int folder = openFolder();
    if (folder < 0)
        return false;
    // A file that is already gone counts as removed, so the call can be repeated.
    const bool removed = ::unlinkat(folder, QFile::encodeName(name).constData(), 0) == 0 || errno == ENOENT;
    // Flushed even when nothing was there, so that an earlier removal that never reached the disk
    // is made lasting before true is returned.
    const bool synced = ::fsync(folder) == 0;
    ::close(folder);
    return removed && synced;
}

} // namespace quorvel
