/*
 * Makes and tightens owner-only folders and files, and replaces files whole. Paths are made
 * absolute first; folders are then opened, and their type, owner and mode are checked and changed
 * on the open descriptor, so a name swapped meanwhile can't redirect the change. `make` is the
 * base: `createFile` and `writeFile` run it on the parent folder before touching the file, while
 * `narrow` walks an existing tree and creates nothing. A reported failure carries an errno and a
 * finished sentence, so errno has to be read before another call can overwrite it.
 */
#include "platform/files/PrivateFolder.h"

#include "platform/files/FileDescriptor.h"
#include "platform/files/FileWriting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <optional>
#include <utility>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// A nested tree deeper than this is no store of ours; the walk stops there rather than run out of
// descriptors.
constexpr int deepestFolder = 64;

using Descriptor = FileDescriptor;

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

std::unexpected<PrivateFolderError> failure(int error, const QString& message) {
    return std::unexpected(PrivateFolderError{error, message});
}

std::unexpected<PrivateFolderError> notMade(const QString& folder, int error) {
    return failure(error, QStringLiteral("TALVORN couldn't make its folder %1: %2.").arg(folder, reason(error)));
}

// Cleans the path as text only and resolves no link, so the link checks further on still see a
// link where there is one.
QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The folder open on `fd` is the user's, and left with folderMode. Answers whether it changed it.
std::expected<bool, PrivateFolderError> narrowFolder(int fd, const QString& folder) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return notMade(folder, errno);
    if (!S_ISDIR(status.st_mode))
        return failure(ENOTDIR, QStringLiteral("TALVORN won't keep its data in %1: it isn't a folder.").arg(folder));
    if (status.st_uid != ::geteuid())
        return failure(EPERM, QStringLiteral("TALVORN won't keep its data in %1: the folder belongs to another user.").arg(folder));
    // The mask takes in the set-user-ID, set-group-ID and sticky bits too: a folder at 02700
    // counts as different and is set to 0700.
    if ((status.st_mode & 07777) == PrivateFolder::folderMode)
        return false;
    if (::fchmod(fd, PrivateFolder::folderMode) != 0)
        return failure(errno, QStringLiteral("TALVORN couldn't make its folder %1 private: %2.").arg(folder, reason(errno)));
    return true;
}

std::expected<Descriptor, PrivateFolderError> openFolder(const QString& folder) {
    Descriptor fd = Descriptor::openFolder(folder);
    if (fd.valid())
        return fd;
    // Saved first, because the `lstat` below may overwrite errno.
    const int error = errno;
    struct stat status {};
    // ENOTDIR can come from a link as well as from a plain file. The open has already failed;
    // `lstat` only picks the sentence that fits.
    if ((error == ELOOP || error == ENOTDIR) && ::lstat(QFile::encodeName(folder).constData(), &status) == 0 &&
        S_ISLNK(status.st_mode))
        return failure(ELOOP, QStringLiteral("TALVORN won't keep its data in %1: it is a link, not a folder.").arg(folder));
    if (error == ENOTDIR)
        return failure(ENOTDIR, QStringLiteral("TALVORN won't keep its data in %1: it isn't a folder.").arg(folder));
    return notMade(folder, error);
}

// Answers how many entries below `folder` changed, without `folder` itself, which the caller has
// already narrowed. One failing entry doesn't stop the walk: the first error is kept and the rest
// is still narrowed.
std::expected<int, PrivateFolderError> narrowBelow(int folderFd, const QString& folder, int depth) {
    // `narrow` starts at depth 0, so a folder 65 levels below the root still gets its own mode,
    // but its contents aren't visited.
    if (depth > deepestFolder)
        return 0;
    // `fdopendir` takes over the descriptor it is given and `closedir` closes it. Listing a
    // duplicate keeps the caller's `folderFd` open for the lookups by name in the loop.
    Descriptor listing(::dup(folderFd));
    DIR* dir = listing.valid() ? ::fdopendir(listing.get()) : nullptr;
    if (!dir)
        return notMade(folder, errno);
    // The stream owns the duplicate from here on; keeping it in `listing` too would close it
    // twice.
    listing.release();
    int changed = 0;
    std::optional<PrivateFolderError> first;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat status {};
        if (::fstatat(folderFd, name, &status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        const QString path = folder + u'/' + QFile::decodeName(name);
        if (S_ISDIR(status.st_mode)) {
            Descriptor child = Descriptor::openFolderAt(folderFd, name);
            if (!child.valid())
                continue;
            auto narrowed = narrowFolder(child.get(), path);
            // The child is closed to others before the walk enters it. If that failed, the 0
            // merely keeps the walk out, and the test below reports the error in `narrowed`.
            auto below = narrowed ? narrowBelow(child.get(), path, depth + 1) : std::expected<int, PrivateFolderError>(0);
            if (!narrowed || !below) {
                if (!first)
                    first = narrowed ? below.error() : narrowed.error();
                continue;
            }
            // A child folder at 0755 holding two files at 0644 adds 1 + 2 = 3.
            changed += int(*narrowed) + *below;
        } else if (S_ISREG(status.st_mode) && (status.st_mode & 077) != 0) {
            // Opened, never chmod'ed by name: the name could be swapped for a link between the two.
            Descriptor file = Descriptor::openAt(folderFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
            // The entry may have been replaced since `fstatat`, so the type and mode are taken
            // again from the open file. O_NONBLOCK keeps the open from waiting on a FIFO that took
            // its place.
            struct stat opened {};
            if (!file.valid() || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
                continue;
            // Only the owner's own bits stay: 0644 becomes 0600, 0755 becomes 0700 and 0440
            // becomes 0400.
            if (::fchmod(file.get(), opened.st_mode & 0700) != 0) {
                if (!first)
                    first = PrivateFolderError{errno, QStringLiteral("TALVORN couldn't make %1 private: %2.").arg(path, reason(errno))};
                continue;
            }
            ++changed;
        }
    }
    ::closedir(dir);
    // An error replaces the count, but the entries narrowed so far keep their new modes.
    if (first)
        return std::unexpected(*first);
    return changed;
}

} // namespace

std::expected<void, PrivateFolderError> PrivateFolder::make(const QString& requested) {
    const QString folder = absolute(requested);
    const QByteArray name = QFile::encodeName(folder);
    struct stat status {};
    // `lstat` rather than `stat`: a dangling link counts as present and goes on to `openFolder`
    // instead of being taken for a missing folder.
    if (::lstat(name.constData(), &status) != 0) {
        if (errno != ENOENT)
            return notMade(folder, errno);
        // Each missing folder on the way is made owner-only; the ones that exist are left as they are.
        const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
        QString prefix;
        for (const QString& part : parts) {
            prefix += u'/' + part;
            // EEXIST is expected for the folders already there. For /a/b/c with only /a present,
            // `mkdir` runs three times and makes the last two.
            if (::mkdir(QFile::encodeName(prefix).constData(), folderMode) != 0 && errno != EEXIST)
                return notMade(prefix, errno);
        }
    }
    auto fd = openFolder(folder);
    if (!fd)
        return std::unexpected(fd.error());
    // A folder made just now passes the same checks as one found, since another process may have
    // created it first.
    if (auto narrowed = narrowFolder(fd->get(), folder); !narrowed)
        return std::unexpected(narrowed.error());
    return {};
}

std::expected<int, PrivateFolderError> PrivateFolder::narrow(const QString& requested) {
    const QString root = absolute(requested);
    struct stat status {};
    // Only ENOENT means there is nothing to do; other failures are left for `openFolder` to
    // report.
    if (::lstat(QFile::encodeName(root).constData(), &status) != 0 && errno == ENOENT)
        return 0;
    auto fd = openFolder(root);
    if (!fd)
        return std::unexpected(fd.error());
    auto narrowed = narrowFolder(fd->get(), root);
    if (!narrowed)
        return std::unexpected(narrowed.error());
    auto below = narrowBelow(fd->get(), root, 0);
    if (!below)
        return std::unexpected(below.error());
    return int(*narrowed) + *below;
}

std::expected<void, PrivateFolderError> PrivateFolder::createFile(const QString& requested) {
    const QString path = absolute(requested);
    // `make` also narrows an existing parent to 0700, so `path` must lie in a folder meant to be
    // private, not directly in a shared one.
    if (auto made = make(QFileInfo(path).path()); !made)
        return std::unexpected(made.error());
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, fileMode);
    if (fd < 0)
        return failure(errno, QStringLiteral("TALVORN couldn't create %1: %2.").arg(path, reason(errno)));
    // A umask wider than the usual one may have taken the owner's bits; the mode is the file's own.
    const bool ok = ::fchmod(fd, fileMode) == 0;
    // Read before `close`, which may set errno itself.
    const int error = errno;
    ::close(fd);
    if (!ok)
        return failure(error, QStringLiteral("TALVORN couldn't create %1: %2.").arg(path, reason(error)));
    return {};
}

std::expected<void, PrivateFolderError> PrivateFolder::writeFile(const QString& requested, const QByteArray& bytes) {
    const QFileInfo info(absolute(requested));
    const QString path = info.filePath();
    if (auto made = make(info.path()); !made)
        return std::unexpected(made.error());
    // Held open to the end: the temporary and the final name are both resolved in this very
    // folder, even if its path is renamed meanwhile.
    auto folder = openFolder(info.path());
    if (!folder)
        return std::unexpected(folder.error());
    const auto notWritten = [&path](int error) {
        return failure(error, QStringLiteral("TALVORN couldn't save %1: %2.").arg(path, reason(error)));
    };
    const QByteArray name = QFile::encodeName(info.fileName());
    QByteArray temporary;
    Descriptor file;
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        // Two dots and up to 13 base-36 digits add at most 15 bytes, so where names are limited to
        // 255 bytes, one longer than 240 may fail here. A taken name leads to another try, up to
        // 100.
        temporary = '.' + name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        file = Descriptor(::openat(folder->get(), temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                   fileMode));
        if (!file.valid() && errno != EEXIST)
            return notWritten(errno);
    }
    if (!file.valid())
        return notWritten(EEXIST);
    // The order carries the crash guarantee: the contents are synced before the rename gives them
    // the real name. The chain stops at the first failure, leaving its errno for the branch below.
    // `release` hands the descriptor to `close`, so a late write error is noticed and nothing
    // closes it twice.
    const bool ok = ::fchmod(file.get(), fileMode) == 0 && FileWriting::writeAll(file.get(), bytes) &&
                    ::fsync(file.get()) == 0 && ::close(file.release()) == 0 &&
                    ::renameat(folder->get(), temporary.constData(), folder->get(), name.constData()) == 0;
    if (!ok) {
        const int error = errno;
        ::unlinkat(folder->get(), temporary.constData(), 0);
        return notWritten(error);
    }
    // The new contents already stand under the name here; an error means that the rename may not
    // outlast a crash, not that the old file was kept.
    if (!FileWriting::syncFolder(folder->get()))
        return notWritten(errno);
    return {};
}

} // namespace talvorn::platform
