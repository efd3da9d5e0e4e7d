/*
 * Does the system calls under a private store: it opens, reads, compares, locks, creates and lists
 * files relative to an open folder descriptor, and reports failures as error kinds. Opening comes
 * first and checks owner, rights and type on the descriptor itself, so what was checked is what is
 * then used. Reads take a stamp before and after the content and refuse the result when the two
 * differ. The functions share no state; what links one call to the next is the descriptor and the
 * stamp the caller carries along.
 */
#include "TALVORN/output/PrivateStoreFiles.h"

#include <QFile>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace talvorn {
namespace {

using Kind = PrivateStoreError::Kind;

// `std::unexpected` converts to each of the `std::expected` return types used here, so one helper
// serves them all.
std::unexpected<PrivateStoreError> fail(Kind kind)
{
    return std::unexpected(PrivateStoreError::of(kind));
}

PrivateStoreFiles::Status fromStatx(const struct statx& s)
{
    PrivateStoreFiles::Status status;
    ArchiveStamp& stamp = status.stamp;
    // Going through quint32 keeps the low 32 bits, which are then taken as signed: major 8, minor
    // 1 gives 0x801, or 2049. A large number may come out negative, which does not disturb
    // comparing for equality.
    stamp.device = static_cast<qint32>(static_cast<quint32>(makedev(s.stx_dev_major, s.stx_dev_minor)));
    stamp.inode = s.stx_ino;
    // A file system that keeps no birth time gives none: 0, the same on every status of the file.
    if (s.stx_mask & STATX_BTIME) {
        stamp.birthSeconds = s.stx_btime.tv_sec;
        stamp.birthNanoseconds = s.stx_btime.tv_nsec;
    }
    stamp.size = qint64(s.stx_size);
    stamp.modifiedSeconds = s.stx_mtime.tv_sec;
    stamp.modifiedNanoseconds = s.stx_mtime.tv_nsec;
    stamp.changedSeconds = s.stx_ctime.tv_sec;
    stamp.changedNanoseconds = s.stx_ctime.tv_nsec;
    stamp.directory = S_ISDIR(s.stx_mode);
    status.uid = s.stx_uid;
    status.mode = s.stx_mode;
    status.links = s.stx_nlink;
    status.isRegular = S_ISREG(s.stx_mode);
    status.isFolder = S_ISDIR(s.stx_mode);
    status.isLink = S_ISLNK(s.stx_mode);
    return status;
}

// The birth time is not among the basic fields and has to be asked for; the mask in the reply says
// whether it came.
constexpr unsigned int statxMask = STATX_BASIC_STATS | STATX_BTIME;

} // namespace

std::optional<PrivateStoreFiles::Status> PrivateStoreFiles::status(int fd)
{
    struct statx s {};
    // The empty name with AT_EMPTY_PATH means the descriptor itself, so this still describes the
    // opened file after its name was moved or removed.
    if (::statx(fd, "", AT_EMPTY_PATH, statxMask, &s) != 0)
        return std::nullopt;
    return fromStatx(s);
}

std::optional<PrivateStoreFiles::Status> PrivateStoreFiles::statusAt(int folderFd, const QByteArray& name)
{
    struct statx s {};
    // A link as the last component is described itself, not its target. On failure errno stays for
    // the caller: PrivateFileStore::openFolder reads it to tell a missing folder from a refused
    // one.
    if (::statx(folderFd, name.constData(), AT_SYMLINK_NOFOLLOW, statxMask, &s) != 0)
        return std::nullopt;
    return fromStatx(s);
}

std::optional<PrivateStoreFiles::Status> PrivateStoreFiles::statusOfPath(const QString& path)
{
    return statusAt(AT_FDCWD, QFile::encodeName(path));
}

bool PrivateStoreFiles::isPrivateFolder(const Status& status)
{
    // The mask 077 covers every right of group and others: 0700 leaves 0 and passes, 0750 leaves
    // 050 and fails.
    return status.uid == ::getuid() && (status.mode & 077) == 0 && status.isFolder;
}

bool PrivateStoreFiles::isPrivateFile(const Status& status)
{
    // A second hard link would let the same bytes be reached and changed under another name, so
    // exactly one is accepted.
    return status.uid == ::getuid() && (status.mode & 077) == 0 && status.isRegular && status.links == 1;
}

std::expected<std::optional<PrivateStoreFiles::Descriptor>, PrivateStoreError>
PrivateStoreFiles::openFolder(const QString& path)
{
    return openFolderAt(AT_FDCWD, QFile::encodeName(path));
}

std::expected<std::optional<PrivateStoreFiles::Descriptor>, PrivateStoreError>
PrivateStoreFiles::openFolderAt(int parentFd, const QByteArray& name)
{
    Descriptor folder(::openat(parentFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        // A missing folder is an answer, not a failure: the caller gets an empty optional. A link
        // or a non-folder under that name ends as `storage`.
        if (errno == ENOENT)
            return std::optional<Descriptor>();
        return fail(Kind::storage);
    }
    const auto folderStatus = status(folder.get());
    if (!folderStatus || !isPrivateFolder(*folderStatus))
        return fail(Kind::storage);
    return std::optional<Descriptor>(std::move(folder));
}

std::expected<void, PrivateStoreError> PrivateStoreFiles::makeFolders(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    // Makes each parent before its child: for "/a/b" the loop stops at 2 for "/a" and at 4 for
    // "/a/b". Starting at 1 skips the root slash.
    for (qsizetype at = 1; at <= encoded.size(); ++at) {
        if (at < encoded.size() && encoded[at] != '/')
            continue;
        const QByteArray prefix = encoded.left(at);
        // Whatever already has the name is accepted here, even a file or a folder open to others;
        // the private rule is applied when the folder is opened afterwards.
        if (::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(PrivateStoreError::passedOn(
                QStringLiteral("The folder “%1” could not be created: %2.")
                    .arg(QFile::decodeName(prefix), QString::fromLocal8Bit(std::strerror(errno)))));
    }
    return {};
}

std::expected<std::optional<PrivateStoreFiles::OpenFile>, PrivateStoreError>
PrivateStoreFiles::openPrivateFile(int folderFd, const QByteArray& name, qint64 limit)
{
    // O_NONBLOCK keeps the open from waiting for a writer should the name belong to a FIFO; the
    // check for a regular file then turns it away.
    Descriptor file(::openat(folderFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file.valid()) {
        if (errno == ENOENT)
            return std::optional<OpenFile>();
        return fail(Kind::storage);
    }
    const auto first = status(file.get());
    if (!first)
        return fail(Kind::unreadable);
    if (!isPrivateFile(*first))
        return fail(Kind::storage);
    // A file of exactly `limit` bytes is still accepted.
    if (first->stamp.size < 0 || first->stamp.size > limit)
        return fail(Kind::unreadable);
    return std::optional<OpenFile>(OpenFile{std::move(file), first->stamp});
}

std::expected<std::optional<PrivateStoreFiles::ReadFile>, PrivateStoreError>
PrivateStoreFiles::readFile(int folderFd, const QByteArray& name, qint64 limit, const Cancelled& cancelled)
{
    auto opened = openPrivateFile(folderFd, name, limit);
    if (!opened)
        return std::unexpected(opened.error());
    if (!*opened)
        return std::optional<ReadFile>();
    const Descriptor file = std::move((*opened)->file);
    const ArchiveStamp first = (*opened)->stamp;

    // Chunks go straight into a buffer of the size the status gave: no second copy, no growing. Only
    // a file that grew since then needs more, and that read ends as `changed` or `library` anyway.
    QByteArray bytes(qsizetype(first.size), Qt::Uninitialized);
    qsizetype filled = 0;
    while (true) {
        if (cancelled && cancelled())
            return fail(Kind::cancelled);
        // A full buffer does not prove the end of the file, and a read into no space would return
        // 0 as well. So a 10-byte file fills its 10 bytes, gets room for another chunk, and the
        // next read returning 0 ends the loop; an empty file gets its room at once.
        if (filled == bytes.size())
            bytes.resize(filled + readChunk);
        const ssize_t count = ::read(file.get(), bytes.data() + filled, size_t(std::min<qsizetype>(readChunk, bytes.size() - filled)));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(Kind::storage);
        }
        if (count == 0)
            break;
        // The size check at opening does not bind a file that grows while it is read, so the limit
        // is applied again to what really arrives.
        if (filled + count > limit)
            return fail(Kind::unreadable);
        filled += count;
    }
    bytes.truncate(filled);
    const auto second = status(file.get());
    // Bytes are handed out only if the stamp stayed the same and their count is the size it names;
    // otherwise they could mix old and new content.
    if (!second || second->stamp != first || bytes.size() != first.size)
        return fail(Kind::changed);
    return std::optional<ReadFile>(ReadFile{std::move(bytes), second->stamp});
}

std::expected<std::optional<PrivateStoreFiles::Comparison>, PrivateStoreError>
PrivateStoreFiles::compareFile(int folderFd, const QByteArray& name, qint64 limit, const QByteArray& expected,
                                 const Cancelled& cancelled)
{
    auto opened = openPrivateFile(folderFd, name, limit);
    if (!opened)
        return std::unexpected(opened.error());
    if (!*opened)
        return std::optional<Comparison>();
    const ArchiveStamp first = (*opened)->stamp;
    // Different sizes settle the question without reading: the loop below is then skipped. A
    // mismatch is a result, not an error, and the file comes back open either way.
    Comparison result{std::move((*opened)->file), first, first.size == expected.size()};
    const int fd = result.file.get();
    QByteArray chunk(readChunk, Qt::Uninitialized);
    qsizetype compared = 0;
    while (result.sameBytes) {
        if (cancelled && cancelled())
            return fail(Kind::cancelled);
        const ssize_t count = ::read(fd, chunk.data(), size_t(chunk.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(Kind::storage);
        }
        if (count == 0)
            break;
        if (compared + count > limit)
            return fail(Kind::unreadable);
        // The length test must come first: it keeps memcmp inside `expected` when the file has
        // grown past it.
        result.sameBytes = compared + count <= expected.size()
                           && std::memcmp(chunk.constData(), expected.constData() + compared, size_t(count)) == 0;
        compared += count;
    }
    const auto second = status(fd);
    // A mismatch stops the reading early, so the count has to reach the full size only when the
    // bytes were found equal.
    if (!second || second->stamp != first || (result.sameBytes && compared != first.size))
        return fail(Kind::changed);
    result.stamp = second->stamp;
    return std::optional<Comparison>(std::move(result));
}

std::expected<void, PrivateStoreError> PrivateStoreFiles::checkFolderIdentity(int folderFd, const QString& path)
{
    const auto opened = status(folderFd);
    const auto named = statusOfPath(path);
    // Device and inode name the folder, and the birth time tells it from a later one given the
    // same inode number. Size and modification times are left out because creating a file inside
    // changes them.
    if (!opened || !named || !named->isFolder || opened->stamp.device != named->stamp.device
        || opened->stamp.inode != named->stamp.inode || opened->stamp.birthSeconds != named->stamp.birthSeconds
        || opened->stamp.birthNanoseconds != named->stamp.birthNanoseconds)
        return fail(Kind::changed);
    return {};
}

std::expected<PrivateStoreFiles::Descriptor, PrivateStoreError> PrivateStoreFiles::takeLock(int folderFd)
{
    // Without O_EXCL the first writer creates the lock file and later ones open the same one,
    // which they must do to exclude each other.
    Descriptor lock(::openat(folderFd, "library.lock", O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.valid())
        return fail(Kind::storage);
    const auto lockStatus = status(lock.get());
    if (!lockStatus || !isPrivateFile(*lockStatus))
        return fail(Kind::storage);
    // The lock belongs to the open file, so the kernel drops it when a process dies. A lock held
    // elsewhere is reported as `changed` at once, without waiting.
    while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        return fail(errno == EWOULDBLOCK ? Kind::changed : Kind::storage);
    }
    return Descriptor::holdingLock(lock.release());
}

std::expected<PrivateStoreFiles::Descriptor, PrivateStoreError> PrivateStoreFiles::createNew(int folderFd,
                                                                                           const QByteArray& name)
{
    // O_EXCL makes an existing name an error, even a dangling link, so nothing already there is
    // opened or overwritten.
    Descriptor file(::openat(folderFd, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.valid())
        return fail(Kind::storage);
    return file;
}

std::expected<void, PrivateStoreError> PrivateStoreFiles::writeAll(int fd, const QByteArray& bytes,
                                                                  const Cancelled& cancelled,
                                                                  const std::function<void()>& halfway)
{
    qsizetype written = 0;
    const qsizetype middle = bytes.size() / 2;
    // Without a hook the middle counts as passed, so no write is cut short there and the empty
    // function is not called.
    bool passedMiddle = !halfway;
    while (written < bytes.size()) {
        if (cancelled && cancelled())
            return fail(Kind::cancelled);
        qsizetype end = std::min<qsizetype>(bytes.size(), written + 1'048'576);
        // Ends one write exactly at the middle. With 3,000,000 bytes and full writes, the stops
        // are 1,048,576, then 1,500,000, where `halfway` runs, then 2,548,576 and the end. Empty
        // input never enters the loop and never calls it.
        if (!passedMiddle && written < middle)
            end = std::min(end, middle);
        const ssize_t count = ::write(fd, bytes.constData() + written, size_t(end - written));
        if (count < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure, since repeating it could loop forever; a short
        // write simply continues from where it stopped.
        if (count <= 0)
            return fail(Kind::storage);
        written += count;
        if (!passedMiddle && written >= middle) {
            passedMiddle = true;
            halfway();
        }
    }
    return {};
}

QString PrivateStoreFiles::newUuidText()
{
    // Without braces the text has 36 characters, the length
    // PrivateFileStore::removeLeftoverTemporaries expects after ".new-". Another format here would
    // leave such files unrecognised.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QList<QByteArray> PrivateStoreFiles::listFolder(int folderFd)
{
    QList<QByteArray> names;
    // Opening "." anew gives the listing its own read position; a mere duplicate of `folderFd`
    // would share one, and a second listing could start at the end.
    const int listing = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0)
        return names;
    DIR* directory = ::fdopendir(listing);
    // Once fdopendir succeeds the stream owns `listing` and closedir closes it; only on failure is
    // it closed by hand. An empty list can therefore also mean that the folder could not be
    // listed.
    if (!directory) {
        ::close(listing);
        return names;
    }
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(directory);
    return names;
}

bool PrivateStoreFiles::renameWithoutReplacing(int folderFd, const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // These two codes say that the file system or the kernel does not know the flag; other errors,
    // such as an existing target, are final.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // Looking and renaming are two steps here, so the target stays unreplaced only while nobody
    // else creates it in between.
    struct stat existing {};
    if (::fstatat(folderFd, to.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        // Sets the code the first call gives for an existing target, so a caller reading errno
        // sees no difference between the two ways.
        errno = EEXIST;
        return false;
    }
    return ::renameat(folderFd, from.constData(), folderFd, to.constData()) == 0;
}

} // namespace talvorn
