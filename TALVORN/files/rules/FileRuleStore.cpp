#include "TALVORN/files/rules/FileRuleStore.h"

#include "platform/files/FileDescriptor.h"

#include "TALVORN/output/FileOpsLinux.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn::files {

namespace {

FileRuleError storeError() {
    return FileRuleError::make(FileRuleError::Code::store);
}

FileRuleError storeErrorWith(const QString& cause) {
    FileRuleError failure = storeError();
    failure.message += QLatin1Char(' ') + cause;
    return failure;
}

const QString folderInFilesPlace = QStringLiteral("A folder stands where its file goes.");
const QString notPrivate = QStringLiteral("Its folder must belong to you and be open to you alone (mode 0700).");

// The record's sentence, followed by what the system said of a write when that tells the user what to
// do about it.
FileRuleError writeError(int error) {
    QString cause;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: cause = QStringLiteral("There is no room on the disk to write it."); break;
    case EROFS:
    case EACCES:
    case EPERM: cause = QStringLiteral("Its folder can't be written to."); break;
    case EISDIR: cause = folderInFilesPlace; break;
    default: break;
    }
    return cause.isEmpty() ? storeError() : storeErrorWith(cause);
}

// Closes a descriptor on every way out.
using Fd = platform::FileDescriptor;

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

QByteArray digestOf(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// A private folder of ours: a real folder, owned by us, open to nobody else.
bool isPrivateFolder(int fd) {
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid()
        && (status.st_mode & 077) == 0;
}

} // namespace

FileRuleStore::FileRuleStore(QString directory) : m_directory(std::move(directory)) {}

std::unique_ptr<FileRuleStore> FileRuleStore::makeDefault(const QString& applicationSupport) {
    return std::make_unique<FileRuleStore>(QDir(applicationSupport).filePath(QStringLiteral("FileRules")));
}

void FileRuleStore::reach(Step step) const {
    if (m_stepHook)
        m_stepHook(step);
}

int FileRuleStore::fault(Call call) const {
    return m_faultHook ? m_faultHook(call) : 0;
}

std::expected<int, FileRuleError> FileRuleStore::openFolder(bool create) const {
    const QByteArray path = QFile::encodeName(m_directory);
    if (create) {
        // The application's folder may not exist on a first launch; both are made private.
        const QString parentPath = QFileInfo(m_directory).path();
        const QByteArray parent = QFile::encodeName(parentPath);
        // The folder above it (the user's data folder) is made as any other program would.
        if (::mkdir(parent.constData(), 0700) != 0 && errno == ENOENT && QDir().mkpath(QFileInfo(parentPath).path()))
            ::mkdir(parent.constData(), 0700);
        if (::mkdir(parent.constData(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(storeError());
        if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(storeError());
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT && !create)
            return -1; // nothing stored yet
        return std::unexpected(storeError());
    }
    if (!isPrivateFolder(fd)) {
        ::close(fd);
        return std::unexpected(storeErrorWith(notPrivate));
    }
    return fd;
}

std::expected<std::optional<FileRuleStore::Stored>, FileRuleError> FileRuleStore::readStored(int folder) const {
    const QByteArray name = QByteArray(fileName.data(), fileName.size());
    const Fd file = Fd::openAt(folder, name.constData(), O_RDONLY | O_NONBLOCK);
    if (file.get() < 0) {
        if (errno == ENOENT)
            return std::nullopt;
        return std::unexpected(storeError());
    }
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 && S_ISDIR(status.st_mode))
        return std::unexpected(storeErrorWith(folderInFilesPlace));
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1
        || status.st_uid != ::geteuid() || status.st_size > byteLimit)
        return std::unexpected(storeError());
    QByteArray bytes(qsizetype(status.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(file.get(), bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::unexpected(storeError());
        done += got;
    }
    char extra = 0;
    if (::read(file.get(), &extra, 1) != 0)
        return std::unexpected(storeError()); // grew while read
    FileOpsLinux ops;
    const auto stamp = ArchiveStamp::ofDescriptor(ops, file.get());
    if (!stamp)
        return std::unexpected(storeError());
    return Stored{bytes, {*stamp, digestOf(bytes)}};
}

std::expected<FileRuleBook, FileRuleError> FileRuleStore::load() {
    const auto folder = openFolder(false);
    if (!folder)
        return std::unexpected(folder.error());
    if (*folder < 0) {
        m_revision.reset();
        m_unconfirmedDigest.reset();
        m_loaded = true;
        return FileRuleBook{};
    }
    const Fd guard(*folder);
    const auto stored = readStored(*folder);
    if (!stored)
        return std::unexpected(stored.error());
    FileRuleBook book;
    if (*stored) {
        auto decoded = FileRuleBook::decode((*stored)->bytes);
        if (!decoded)
            return std::unexpected(storeError());
        if (!decoded->validate())
            return std::unexpected(storeError());
        book = std::move(*decoded);
        m_revision = (*stored)->revision;
    } else {
        m_revision.reset();
    }
    m_unconfirmedDigest.reset();
    m_loaded = true;
    return book;
}

std::expected<void, FileRuleError> FileRuleStore::save(const FileRuleBook& book) {
    if (!m_loaded || !book.validate())
        return std::unexpected(storeError());
    const QByteArray bytes = book.encoded();
    if (bytes.size() > byteLimit)
        return std::unexpected(storeError());
    const auto folder = openFolder(true);
    if (!folder)
        return std::unexpected(folder.error());
    const Fd guard(*folder);
    const QByteArray lock = QByteArray(lockName.data(), lockName.size());
    const Fd lockFile = Fd::openAt(*folder, lock.constData(), O_RDWR | O_CREAT, 0600);
    if (lockFile.get() < 0 || ::flock(lockFile.get(), LOCK_EX | LOCK_NB) != 0)
        return std::unexpected(storeError());
    reach(Step::afterLock);

    const auto stored = readStored(*folder);
    if (!stored)
        return std::unexpected(stored.error());
    std::optional<FileRuleStoreRevision> current;
    if (*stored)
        current = (*stored)->revision;
    if (m_unconfirmedDigest && current && current->digest == *m_unconfirmedDigest) {
        // The file this store renamed into place last time, whose stamp it could not read then.
        m_revision = current;
        m_unconfirmedDigest.reset();
    }
    // A file whose stamp alone moved (its mode given back after a fault) still holds the bytes last
    // read or written, and a file that is gone holds nothing to lose: either is written over. Other
    // bytes are another writer's and are never written over.
    const bool untouched = !current || (m_revision && current->digest == m_revision->digest);
    if (current != m_revision && !untouched)
        return std::unexpected(storeError());
    return commit(*folder, bytes);
}

std::expected<void, FileRuleError> FileRuleStore::commit(int folder, const QByteArray& bytes) {
    const QByteArray name = QByteArray(fileName.data(), fileName.size());
    const QByteArray temp = "." + name + "." + QUuid::createUuid().toString(QUuid::WithoutBraces).toLatin1() + ".tmp";
    const Fd file = Fd::openAt(folder, temp.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (file.get() < 0)
        return std::unexpected(writeError(errno));
    // `injected`: the error a test's fault hook gave, else the call's own errno.
    const auto abandon = [&](int injected) {
        const int error = injected != 0 ? injected : errno;
        ::unlinkat(folder, temp.constData(), 0);
        return std::unexpected(writeError(error));
    };
    if (const int injected = fault(Call::write); injected != 0 || !writeAll(file.get(), bytes))
        return abandon(injected);
    reach(Step::afterTempWrite);
    if (const int injected = fault(Call::syncFile); injected != 0 || ::fsync(file.get()) != 0)
        return abandon(injected);
    reach(Step::afterTempSync);
    // Our own file is replaced as a whole; no user file is ever renamed over here.
    if (const int injected = fault(Call::rename);
        injected != 0 || ::renameat(folder, temp.constData(), folder, name.constData()) != 0)
        return abandon(injected);
    reach(Step::afterRename);
    FileOpsLinux ops;
    std::expected<ArchiveStamp, ArchiveError> stamp = std::unexpected(ArchiveError::inaccessible());
    if (fault(Call::stampAfterRename) == 0)
        stamp = ArchiveStamp::ofDescriptor(ops, file.get());
    if (!stamp) {
        // Reading the stored revision again at the next save lets a retry succeed without a relaunch.
        m_unconfirmedDigest = digestOf(bytes);
        return std::unexpected(storeError());
    }
    m_revision = FileRuleStoreRevision{*stamp, digestOf(bytes)};
    m_unconfirmedDigest.reset();
    if (fault(Call::syncFolder) != 0 || ::fsync(folder) != 0)
        return std::unexpected(storeError());
    reach(Step::afterDirectorySync);
    return {};
}

} // namespace talvorn::files
