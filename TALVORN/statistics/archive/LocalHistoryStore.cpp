/*
 * Keeps one history file in a chosen folder, reads it on open, replaces it whole on save and
 * refuses to overwrite changes it did not make. A bookmark names the folder by path, device and
 * inode. openFolderNow() checks it and keeps the folder's descriptor, its identity and a stamp of
 * the file as read; saveNow() compares all of these with the disk before it writes. The fields
 * have no lock: openFolder(), save() and closeFolder() queue their work on a one-thread executor,
 * so jobs run one at a time, and a save needs an earlier successful open.
 */
#include "TALVORN/statistics/archive/LocalHistoryStore.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <utility>

namespace talvorn {

namespace {

// File systems whose stamps or availability we cannot trust for a guarded write.
bool isRemote(unsigned long type) {
    // The type number alone decides. A FUSE mount is refused even if its data is local, because
    // the number does not tell what serves it.
    switch (type) {
    case NFS_SUPER_MAGIC:
    case SMB_SUPER_MAGIC:
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
    case 0x65735546UL: // FUSE
    case V9FS_MAGIC:
    case AFS_SUPER_MAGIC:
    case CODA_SUPER_MAGIC:
    case NCP_SUPER_MAGIC:
    case 0x00C36400UL: // Ceph
    case 0x47504653UL: // GPFS
    case 0x013111A8UL: // IBRIX
        return true;
    default:
        return false;
    }
}

// Owns a file descriptor and closes it at the end of the scope unless release() has handed it on;
// a negative number means it owns nothing. Copying is ruled out because two owners would close the
// same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    bool valid() const { return m_fd >= 0; }

private:
    int m_fd;
};

QString errnoText(int error) { return QString::fromLocal8Bit(::strerror(error)); }

// write() may take fewer bytes than asked, so the loop goes on from where the last call stopped:
// if 4 of 10 bytes were taken, the next call offers 6. A call interrupted by a signal is repeated,
// and a size of 0 succeeds without any call.
bool writeAll(int fd, const char* data, qsizetype size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

const QString folderProblem = QStringLiteral("The history folder is not a local folder that can still be found.");

} // namespace

QString LocalHistoryStore::stepName(Step step) {
    switch (step) {
    case Step::tempHalfWritten:
        return QStringLiteral("temp-half-written");
    case Step::tempSynced:
        return QStringLiteral("temp-synced");
    case Step::renamed:
        return QStringLiteral("renamed");
    case Step::folderSynced:
        return QStringLiteral("folder-synced");
    }
    return QString();
}

LocalHistoryStore::LocalHistoryStore(HistoryFileFormat format)
    : m_format(std::move(format)) {
    // One thread turns the pool into a queue, which is what lets the jobs share the folder fields
    // without a lock. The negative expiry below keeps that thread alive between jobs.
    m_executor.setMaxThreadCount(1);
    m_executor.setExpiryTimeout(-1);
}

// Queued jobs hold this, so they have to finish before the members go. A save still waiting is
// therefore carried out, and the destructor blocks until it is done.
LocalHistoryStore::~LocalHistoryStore() {
    m_executor.waitForDone();
    closeFolderNow();
}

// lstat() does not follow a link at the end of the path, so a symbolic link to a folder is
// refused. Device and inode are stored as decimal text because a JSON number read as a double is
// exact only up to 2^53.
std::expected<QByteArray, StatisticsArchiveError> LocalHistoryStore::makeBookmark(const QString& folder) {
    struct stat status {};
    if (::lstat(QFile::encodeName(folder).constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return std::unexpected(StatisticsArchiveError::invalidFolder(folderProblem));
    const QJsonObject object{{QStringLiteral("path"), folder},
                             {QStringLiteral("device"), QString::number(quint64(status.st_dev))},
                             {QStringLiteral("inode"), QString::number(quint64(status.st_ino))}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The path must be absolute, and what it names now must be a folder with the recorded device and
// inode, so a different folder put at the same path is refused.
std::expected<QString, StatisticsArchiveError> LocalHistoryStore::resolveBookmark(const QByteArray& bookmark) {
    if (bookmark.size() > bookmarkLimit)
        return std::unexpected(StatisticsArchiveError::invalidFolder(QStringLiteral("The folder reference is too large.")));
    const QJsonDocument document = QJsonDocument::fromJson(bookmark);
    // If parsing failed, the object is empty and the lookups give empty texts and false flags, so
    // the one test below covers every malformed reference.
    const QJsonObject object = document.object();
    const QString path = object.value(QStringLiteral("path")).toString();
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 device = object.value(QStringLiteral("device")).toString().toULongLong(&deviceOk);
    const quint64 inode = object.value(QStringLiteral("inode")).toString().toULongLong(&inodeOk);
    if (!document.isObject() || path.isEmpty() || !path.startsWith(QLatin1Char('/')) || !deviceOk || !inodeOk)
        return std::unexpected(StatisticsArchiveError::invalidFolder(QStringLiteral("The folder reference cannot be read.")));
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISDIR(status.st_mode) ||
        quint64(status.st_dev) != device || quint64(status.st_ino) != inode)
        return std::unexpected(StatisticsArchiveError::invalidFolder(folderProblem));
    return path;
}

QFuture<std::expected<std::optional<QByteArray>, StatisticsArchiveError>>
LocalHistoryStore::openFolder(const QByteArray& bookmark) {
    return QtConcurrent::run(&m_executor, [this, bookmark] { return openFolderNow(bookmark); });
}

QFuture<std::expected<void, StatisticsArchiveError>> LocalHistoryStore::save(const QByteArray& bytes) {
    return QtConcurrent::run(&m_executor, [this, bytes] { return saveNow(bytes); });
}

// The function runs on the executor's thread, which keeps costly serializing off the caller's;
// whatever it captures must still be valid there when its turn comes. If it returns an error, the
// job ends before any file is touched.
QFuture<std::expected<void, StatisticsArchiveError>>
LocalHistoryStore::save(std::function<std::expected<QByteArray, StatisticsArchiveError>()> bytes) {
    return QtConcurrent::run(&m_executor, [this, bytes = std::move(bytes)]() -> std::expected<void, StatisticsArchiveError> {
        const auto made = bytes();
        if (!made)
            return std::unexpected(made.error());
        return saveNow(*made);
    });
}

QFuture<void> LocalHistoryStore::closeFolder() {
    return QtConcurrent::run(&m_executor, [this] { closeFolderNow(); });
}

// Returns the file's bytes, or an empty optional if the folder has no history file yet. After any
// error, a folder opened earlier stays open with its stamp, because adopt() runs only once nothing
// can fail any more.
std::expected<std::optional<QByteArray>, StatisticsArchiveError>
LocalHistoryStore::openFolderNow(const QByteArray& bookmark) {
    auto path = resolveBookmark(bookmark);
    if (!path)
        return std::unexpected(path.error());
    // The descriptor keeps referring to this folder even if the path is later renamed or replaced.
    // The volume check and the identity are taken from it, not from the path.
    Descriptor folder(::open(QFile::encodeName(*path).constData(),
                             O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat folderStatus {};
    struct statfs volume {};
    if (!folder.valid() || ::fstat(folder.get(), &folderStatus) != 0 || ::fstatfs(folder.get(), &volume) != 0 ||
        isRemote(static_cast<unsigned long>(volume.f_type)))
        return std::unexpected(StatisticsArchiveError::invalidFolder(folderProblem));
    const Identity identity{quint64(folderStatus.st_dev), quint64(folderStatus.st_ino)};
    // closeFolderNow() must come first, since it clears the fields set here and would close the
    // new descriptor if it ran last. It also drops the old stamp. release() moves the descriptor
    // from the local guard to the member.
    const auto adopt = [&] {
        closeFolderNow();
        m_folder = *path;
        m_identity = identity;
        m_folderDescriptor = folder.release();
    };

    const QByteArray name = QFile::encodeName(m_format.fileName);
    // O_NONBLOCK keeps the open from waiting if the name belongs to a pipe; the regular file check
    // below then refuses it.
    const Descriptor file(::openat(folder.get(), name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.valid()) {
        const int error = errno;
        if (error != ENOENT)
            return std::unexpected(StatisticsArchiveError::unavailable(
                QStringLiteral("The history file cannot be opened: %1.").arg(errnoText(error))));
        // The stamp stays empty, which tells saveNow() that the file must still be missing.
        adopt();
        return std::optional<QByteArray>{};
    }
    struct stat before {};
    if (::fstat(file.get(), &before) != 0 || !S_ISREG(before.st_mode) || before.st_size > byteLimit)
        return std::unexpected(StatisticsArchiveError::invalidFile(
            QStringLiteral("The history file is not a regular file of at most 16 MiB.")));
    // One byte beyond the limit leaves room for a file of exactly the limit to reach the read that
    // returns 0. The unfilled rest is cut off by truncate().
    QByteArray bytes(byteLimit + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(StatisticsArchiveError::unavailable(
                QStringLiteral("The history file cannot be read: %1.").arg(errnoText(errno))));
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    struct stat after {};
    // The two status calls must agree with each other and with the bytes counted, so that content
    // and stamp belong together. A file of 500 bytes that yields 480, or whose modification time
    // moved, is refused.
    if (::fstat(file.get(), &after) != 0 || after.st_dev != before.st_dev || after.st_ino != before.st_ino ||
        after.st_size != before.st_size || after.st_mtim.tv_sec != before.st_mtim.tv_sec ||
        after.st_mtim.tv_nsec != before.st_mtim.tv_nsec || filled != after.st_size)
        return std::unexpected(StatisticsArchiveError::invalidFile(QStringLiteral("The history file changed while it was read.")));
    // This check comes before adopt(), so a file with unacceptable content does not replace the
    // folder already open.
    if (auto accepted = m_format.check(bytes); !accepted)
        return std::unexpected(StatisticsArchiveError::invalidFile(accepted.error()));
    adopt();
    m_stamp = Stamp{quint64(after.st_dev), quint64(after.st_ino), qint64(after.st_size), qint64(after.st_mtim.tv_sec),
                    qint64(after.st_mtim.tv_nsec)};
    return std::optional<QByteArray>(std::move(bytes));
}

// Until the rename, the old file stays complete under its name and m_stamp is unchanged, so a
// failed write or a crash up to then leaves the last saved history in place.
std::expected<void, StatisticsArchiveError> LocalHistoryStore::saveNow(const QByteArray& bytes) {
    if (!m_folder || !m_identity || m_folderDescriptor < 0)
        return std::unexpected(StatisticsArchiveError::unavailable(QStringLiteral("No history folder is open.")));
    // The folder is written through the descriptor held from the open; the path must still name it.
    struct stat folderStatus {};
    struct stat heldStatus {};
    if (::lstat(QFile::encodeName(*m_folder).constData(), &folderStatus) != 0 || !S_ISDIR(folderStatus.st_mode) ||
        Identity{quint64(folderStatus.st_dev), quint64(folderStatus.st_ino)} != *m_identity ||
        ::fstat(m_folderDescriptor, &heldStatus) != 0 ||
        Identity{quint64(heldStatus.st_dev), quint64(heldStatus.st_ino)} != *m_identity)
        return std::unexpected(StatisticsArchiveError::invalidFolder(folderProblem));
    const int folder = m_folderDescriptor;

    const QByteArray name = QFile::encodeName(m_format.fileName);
    struct stat existing {};
    // Two cases pass: no file and no stamp, as on a first save, or a regular file whose stamp
    // equals the kept one. A file that vanished after it was read, or appeared where there was
    // none, stops the save, since writing would hide someone else's change.
    if (::fstatat(folder, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT || m_stamp)
            return std::unexpected(StatisticsArchiveError::unavailable(QStringLiteral("The history file has vanished.")));
    } else {
        const Stamp stamp{quint64(existing.st_dev), quint64(existing.st_ino), qint64(existing.st_size),
                          qint64(existing.st_mtim.tv_sec), qint64(existing.st_mtim.tv_nsec)};
        if (!S_ISREG(existing.st_mode) || !m_stamp || stamp != *m_stamp)
            return std::unexpected(StatisticsArchiveError::invalidFile(
                QStringLiteral("The history file was changed or replaced by someone else.")));
    }
    if (bytes.size() > byteLimit)
        return std::unexpected(StatisticsArchiveError::invalidFile(QStringLiteral("The history is larger than 16 MiB.")));

    // The temporary file lies in the same folder because a rename cannot cross file systems. The
    // random number keeps names apart, and O_EXCL makes the open fail rather than reuse an
    // existing file.
    const QByteArray temporary =
        QByteArrayLiteral(".") + name + QByteArrayLiteral(".") + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    // The error comes in as an argument, so errno is read before unlinkat() can overwrite it.
    const auto failed = [&](int error) {
        ::unlinkat(folder, temporary.constData(), 0);
        return std::unexpected(StatisticsArchiveError::unavailable(
            QStringLiteral("The history file could not be written: %1.").arg(errnoText(error))));
    };
    const Descriptor out(::openat(folder, temporary.constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644));
    if (!out.valid())
        return std::unexpected(StatisticsArchiveError::unavailable(
            QStringLiteral("The history file could not be written: %1.").arg(errnoText(errno))));
    // Written in two parts so that the first step is reported with the file incomplete: 7 bytes go
    // out as 3, then 4.
    const qsizetype half = bytes.size() / 2;
    if (!writeAll(out.get(), bytes.constData(), half))
        return failed(errno);
    step(Step::tempHalfWritten);
    // The content is synced before the rename; otherwise a power loss could leave the final name
    // on a file whose data never reached the disk.
    if (!writeAll(out.get(), bytes.constData() + half, bytes.size() - half) || ::fsync(out.get()) != 0)
        return failed(errno);
    step(Step::tempSynced);
    // The stamp comes from the written descriptor, never from the name afterwards: a rename keeps the
    // inode, size and modification time, and a status call on the name that failed after a successful
    // rename would leave a stamp of the old file that refuses every later save.
    struct stat written {};
    if (::fstat(out.get(), &written) != 0 || !S_ISREG(written.st_mode))
        return failed(errno);
    if (::renameat(folder, temporary.constData(), folder, name.constData()) != 0)
        return failed(errno);
    step(Step::renamed);
    // From the rename on, the name stands for the new inode. Without the new stamp, the next save
    // would take this file for someone else's and refuse.
    m_stamp = Stamp{quint64(written.st_dev), quint64(written.st_ino), qint64(written.st_size),
                    qint64(written.st_mtim.tv_sec), qint64(written.st_mtim.tv_nsec)};
    ::fsync(folder);
    step(Step::folderSynced);
    return {};
}

// May be called with nothing open: the exchange leaves -1 behind, so a descriptor is closed only
// once. With the fields cleared, saveNow() fails until a folder is opened again.
void LocalHistoryStore::closeFolderNow() {
    if (m_folderDescriptor >= 0)
        ::close(std::exchange(m_folderDescriptor, -1));
    m_folder.reset();
    m_identity.reset();
    m_stamp.reset();
}

} // namespace talvorn
