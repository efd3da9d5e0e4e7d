/*
 * Reads, replaces, moves and sweeps files with plain system calls and reports failures as errno
 * values. New contents go to a partial name first, are synced, and only then take the real name by
 * a rename, so a crash leaves at worst a hidden partial. That name carries the writer's pid, which
 * the sweep later reads back to tell another run's leftovers from its own work. Writers announce
 * their steps to one process-wide hook, which does nothing until it is set.
 */
#include "TALVORN/capture/library/CaptureFolderFiles.h"

#include "platform/files/FileDescriptor.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {
namespace {

using Descriptor = platform::FileDescriptor;

// write may take fewer bytes than asked, so the loop goes on from `written`: if 10 bytes are due
// and the first call takes 4, the second gets the other 6. After EINTR the same piece is tried
// again, and empty data succeeds without a call.
std::expected<void, int> writeAll(int fd, const QByteArray& data) {
    qint64 written = 0;
    while (written < data.size()) {
        const ssize_t step = ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (step < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno);
        }
        written += step;
    }
    return {};
}

// The pid in a partial name, 0 when it has none.
pid_t writerOf(const char* name) {
    const size_t prefix = std::strlen(CaptureFolderFiles::partialPrefix);
    if (std::strncmp(name, CaptureFolderFiles::partialPrefix, prefix) != 0)
        return 0;
    // With `412-9f.json` after the prefix, strtol stops at the dash and gives 412. Without digits,
    // or without a dash right after them, the answer is 0 and the sweep leaves the file alone.
    char* end = nullptr;
    const long pid = std::strtol(name + prefix, &end, 10);
    return end && *end == '-' && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

// Built on first use. Nothing locks it, so it is to be set before writers run on other threads.
std::function<void(const char*)>& stepHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

} // namespace

void CaptureFolderFiles::setStepHook(std::function<void(const char*)> hook) { stepHook() = std::move(hook); }

void CaptureFolderFiles::reach(const char* step) {
    if (stepHook())
        stepHook()(step);
}

std::expected<QByteArray, int> CaptureFolderFiles::readRegular(const QString& path, qint64 limit) {
    // O_NONBLOCK lets the open of a FIFO without a writer return at once; the type check below
    // then turns it away.
    Descriptor file = Descriptor::open(path, O_RDONLY | O_NONBLOCK);
    if (file.get() < 0)
        return std::unexpected(errno);
    struct stat status {};
    if (::fstat(file.get(), &status) != 0)
        return std::unexpected(errno);
    if (!S_ISREG(status.st_mode))
        return std::unexpected(EINVAL);
    if (status.st_size > limit)
        return std::unexpected(EFBIG);
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t step = ::read(file.get(), buffer, sizeof buffer);
        if (step < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(errno);
        }
        if (step == 0)
            break;
        // The file may grow while it is read: the limit holds for what is read, not only for fstat.
        if (data.size() + step > limit)
            return std::unexpected(EFBIG);
        data.append(buffer, step);
    }
    return data;
}

std::expected<void, int> CaptureFolderFiles::replace(const QString& folder, const QString& name,
                                                     const QByteArray& data) {
    // Creating, renaming and removing the partial all go through this descriptor, so they act on
    // one folder even if its path changes meanwhile.
    Descriptor directory{::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (directory.get() < 0)
        return std::unexpected(errno);
    const QByteArray partial = partialName(QStringLiteral(".json"));
    {
        Descriptor file = Descriptor::openAt(directory.get(), partial.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (file.get() < 0)
            return std::unexpected(errno);
        reach("index.afterCreate");
        const qsizetype half = data.size() / 2;
        auto written = writeAll(file.get(), data.left(half));
        reach("index.midWrite");
        if (written)
            written = writeAll(file.get(), data.mid(half));
        if (written && ::fsync(file.get()) != 0)
            written = std::unexpected(errno);
        reach("index.afterSync");
        if (!written) {
            ::unlinkat(directory.get(), partial.constData(), 0);
            return written;
        }
    }
    // Replacing is the point here, so a plain rename: the index is ours and a reader sees old or new.
    if (::renameat(directory.get(), partial.constData(), directory.get(), QFile::encodeName(name).constData()) != 0) {
        // Saved first, because unlinkat may overwrite errno.
        const int error = errno;
        ::unlinkat(directory.get(), partial.constData(), 0);
        return std::unexpected(error);
    }
    reach("index.afterRename");
    ::fsync(directory.get());
    return {};
}

std::expected<void, int> CaptureFolderFiles::moveNoReplace(int fromFolderFd, const QByteArray& from, int toFolderFd,
                                                           const QByteArray& to) {
    if (::renameat2(fromFolderFd, from.constData(), toFolderFd, to.constData(), RENAME_NOREPLACE) == 0)
        return {};
    // These two errors are taken to mean that the flag isn't supported; any other, such as EEXIST,
    // is the real answer and must not reach the fallback. In the fallback both names exist for a
    // moment.
    if (errno != EINVAL && errno != ENOSYS)
        return std::unexpected(errno);
    // File systems without the flag (some FUSE and network ones): a hard link is just as exclusive.
    if (::linkat(fromFolderFd, from.constData(), toFolderFd, to.constData(), 0) != 0)
        return std::unexpected(errno);
    ::unlinkat(fromFolderFd, from.constData(), 0);
    return {};
}

QByteArray CaptureFolderFiles::partialName(const QString& suffix) {
    return QByteArray(partialPrefix) + QByteArray::number(::getpid()) + '-' +
           QByteArray::number(QRandomGenerator::global()->generate64(), 16) + QFile::encodeName(suffix);
}

void CaptureFolderFiles::sweepPartials(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    // On success the listing owns fd and closedir closes it; only after a failure is fd still ours
    // to close.
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return;
    }
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(listing)) {
        const pid_t writer = writerOf(entry->d_name);
        // Only one copy of the program runs per session: a partial file of another pid is a leftover.
        if (writer == 0 || writer == self)
            continue;
        struct stat status {};
        if (::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
    ::closedir(listing);
}

QString CaptureFolderFiles::describe(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

} // namespace talvorn
