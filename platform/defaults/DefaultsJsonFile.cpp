/*
 * Keeps one domain of settings in a JSON file that several processes may read and change. Reads go
 * through refreshLocked, which can skip loading while the file's identity is unchanged. Changes go
 * through modifyLocked: take the lock file, refresh, alter a copy of the map, move a damaged file
 * aside, write a temporary file and rename it into place. Reads do without the lock file, since
 * the rename shows them the old file or the new one. Methods ending in Locked expect m_mutex to be
 * held. A failed save is logged and kept for synchronize to return.
 */
#include "platform/defaults/DefaultsJsonFile.h"

#include "platform/defaults/DefaultsJsonCodec.h"
#include "platform/files/FileWriting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace talvorn::platform {

namespace {

Q_LOGGING_CATEGORY(lcDefaults, "app.talvorn.mac.Defaults")

// Far beyond any real domain; a larger file is treated as damaged rather than read into memory.
constexpr qint64 maximumFileSize = 64 * 1024 * 1024;
constexpr int recoveryNameAttempts = 99;
// modifyLocked divides this by 1000 for its message, so keep it to whole seconds.
constexpr qint64 lockPatienceMilliseconds = 10000;

// Owns one file descriptor and closes it on destruction; -1 stands for none. Moving leaves -1
// behind, because a second close could hit an unrelated file that has since been given the same
// number. After release the caller has to close it.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }
    void reset() {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    explicit operator bool() const { return m_fd >= 0; }

private:
    int m_fd;
};

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

QString systemReason(int error) {
    return qt_error_string(error);
}

int openRetrying(const QString& path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(encoded(path).constData(), flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Reads at most `limit` + 1 bytes, so a caller can tell a file that is too large.
std::optional<QByteArray> readUpTo(int fd, qint64 limit) {
    // The buffer lives on the heap: callers include threads with small stacks.
    constexpr qsizetype chunk = 65536;
    QByteArray bytes;
    qsizetype filled = 0;
    while (filled <= limit) {
        bytes.resize(filled + chunk);
        const ssize_t result = ::read(fd, bytes.data() + filled, size_t(chunk));
        if (result < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (result == 0)
            break;
        filled += result;
    }
    bytes.resize(filled);
    return bytes;
}

bool syncFolder(const QString& folder) {
    Descriptor directory(openRetrying(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory && FileWriting::syncFolder(directory.get());
}

// Renames without ever replacing an existing name. Falls back to link + unlink on file systems
// that do not know RENAME_NOREPLACE; link refuses an existing name just as well.
int renameNoReplace(const QString& from, const QString& to) {
    if (::renameat2(AT_FDCWD, encoded(from).constData(), AT_FDCWD, encoded(to).constData(),
                    RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    if (::link(encoded(from).constData(), encoded(to).constData()) != 0)
        return errno;
    // Both names exist here. If the old one cannot go, the new one is withdrawn, so that the file
    // does not stay under two names.
    if (::unlink(encoded(from).constData()) != 0) {
        const int error = errno;
        ::unlink(encoded(to).constData());
        return error;
    }
    return 0;
}

// Holds an exclusive flock on the lock file for as long as it lives.
class FileLock {
public:
    // Locks a file of its own, since the settings file is replaced by a rename and a lock on it
    // would stay with the old inode. Do not delete the lock file after use either: one writer
    // could then hold the old inode while another locks a new file.
    static std::expected<FileLock, int> acquire(const QString& path) {
        Descriptor fd(openRetrying(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
        if (!fd)
            return std::unexpected(errno);
        struct stat status;
        if (::fstat(fd.get(), &status) != 0)
            return std::unexpected(errno);
        if (!S_ISREG(status.st_mode))
            return std::unexpected(EINVAL);
        // Writers hold the lock for a few milliseconds; one that holds it far longer is stopped or
        // stuck, and waiting for it without end would hang our caller (often the main thread).
        QElapsedTimer waited;
        waited.start();
        std::chrono::milliseconds pause(1);
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR)
                return std::unexpected(errno);
            if (waited.elapsed() > lockPatienceMilliseconds)
                return std::unexpected(EWOULDBLOCK);
            std::this_thread::sleep_for(pause);
            // The pauses run 1, 2, 4, 8, 16, 32 and then 50 ms: a short hold is noticed quickly,
            // and a long one costs few wake-ups.
            pause = std::min(pause * 2, std::chrono::milliseconds(50));
        }
        return FileLock(std::move(fd));
    }

private:
    explicit FileLock(Descriptor fd)
        : m_fd(std::move(fd)) {}
    // Closing the descriptor releases the lock.
    Descriptor m_fd;
};

} // namespace

// Device and inode tell a replacement from the old file; time and size show a change made in
// place. Permissions are left out, so a chmod does not force a reload.
DefaultsJsonFile::Identity DefaultsJsonFile::identityOf(const struct stat& status) {
    return Identity{quint64(status.st_dev), quint64(status.st_ino), qint64(status.st_mtim.tv_sec),
                    qint64(status.st_mtim.tv_nsec), qint64(status.st_size)};
}

DefaultsJsonFile::DefaultsJsonFile(QString folder, QString domain)
    : m_folder(QDir::cleanPath(std::move(folder)))
    , m_path(m_folder + QLatin1Char('/') + domain + QStringLiteral(".json"))
    , m_lockPath(m_path + QStringLiteral(".lock"))
    , m_temporaryPath(m_path + QStringLiteral(".tmp")) {}

DefaultsJsonFile::~DefaultsJsonFile() {
    if (m_heldDescriptor >= 0)
        ::close(m_heldDescriptor);
}

std::optional<QVariant> DefaultsJsonFile::value(const QString& key) const {
    std::lock_guard lock(m_mutex);
    refreshLocked(false);
    const auto it = m_values.constFind(key);
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

void DefaultsJsonFile::setValue(const QString& key, const QVariant& value) {
    // A value that cannot be stored is dropped here with a warning; it does not become a write
    // failure, so synchronize will not report it.
    const auto normal = Defaults::normalized(value);
    if (!normal) {
        qCWarning(lcDefaults).noquote()
            << QStringLiteral("The setting “%1” was not saved: a value of kind %2 cannot be stored.")
                   .arg(key, QString::fromLatin1(value.typeName()));
        return;
    }
    modify([&](QVariantMap& values) {
        values.insert(key, *normal);
        return true;
    });
}

// False for a key that is not there makes modifyLocked stop before writing. A damaged file leaves
// the map empty, so removing a key does not move that file aside.
void DefaultsJsonFile::remove(const QString& key) {
    modify([&](QVariantMap& values) { return values.remove(key) > 0; });
}

QVariantMap DefaultsJsonFile::persistentDomain() const {
    std::lock_guard lock(m_mutex);
    refreshLocked(false);
    return m_values;
}

// Replaces the whole domain: keys missing from the argument are gone afterwards, and so is one
// whose new value cannot be stored, even if it had a value before. The others are still saved.
void DefaultsJsonFile::setPersistentDomain(const QVariantMap& domain) {
    QVariantMap normalized;
    for (auto it = domain.cbegin(); it != domain.cend(); ++it) {
        if (const auto normal = Defaults::normalized(it.value()))
            normalized.insert(it.key(), *normal);
        else
            qCWarning(lcDefaults).noquote()
                << QStringLiteral("The setting “%1” was not saved: a value of kind %2 cannot be stored.")
                       .arg(it.key(), QString::fromLatin1(it.value().typeName()));
    }
    modify([&](QVariantMap& values) {
        values = normalized;
        return true;
    });
}

std::expected<void, PlatformError> DefaultsJsonFile::synchronize() {
    std::lock_guard lock(m_mutex);
    // true skips the identity check, so the file is read again even when it looks unchanged.
    refreshLocked(true);
    // A kept failure is handed out once and then cleared. It goes before a problem with the file
    // itself, which later calls still report while it lasts.
    if (m_writeFailure) {
        PlatformError failure = *std::move(m_writeFailure);
        m_writeFailure.reset();
        return std::unexpected(failure);
    }
    if (m_state == FileState::Unreadable || m_state == FileState::Undecodable)
        return std::unexpected(PlatformError{m_problem});
    return {};
}

void DefaultsJsonFile::modify(const std::function<bool(QVariantMap&)>& change) {
    std::lock_guard lock(m_mutex);
    auto result = modifyLocked(change);
    if (!result) {
        qCWarning(lcDefaults).noquote() << result.error().message;
        // Only the first failure since synchronize last took one is kept; later ones are just
        // logged.
        if (!m_writeFailure)
            m_writeFailure = result.error();
    }
}

std::expected<void, PlatformError>
DefaultsJsonFile::modifyLocked(const std::function<bool(QVariantMap&)>& change) {
    const QFileInfo folder(m_folder);
    if (!folder.isDir()) {
        // mkpath makes the parents, and mkdir makes the folder itself so that it can be given mode
        // 0700, for its owner only. If the parents could not be made, mkdir fails too and supplies
        // the reason. EEXIST is accepted because another process may have made the folder in
        // between.
        QDir().mkpath(folder.absolutePath());
        if (::mkdir(encoded(m_folder).constData(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(writeError(systemReason(errno)));
    }
    auto lock = FileLock::acquire(m_lockPath);
    if (!lock && lock.error() == EWOULDBLOCK)
        return std::unexpected(
            writeError(QStringLiteral("another program has held its lock file %1 for more than %2 "
                                      "seconds")
                           .arg(m_lockPath)
                           .arg(lockPatienceMilliseconds / 1000)));
    if (!lock)
        return std::unexpected(writeError(QStringLiteral("its lock file %1 cannot be used: %2")
                                              .arg(m_lockPath, systemReason(lock.error()))));

    // Has to come after the lock: a key that another process saved since our last look is then
    // loaded first, and not overwritten from a stale map.
    refreshLocked(false);
    // A file that cannot be read may still hold good settings, so it is not replaced.
    if (m_state == FileState::Unreadable)
        return std::unexpected(PlatformError{QStringLiteral("The setting was not saved. ") + m_problem});
    // The change is made on a copy, which m_values takes over only once writeLocked has succeeded.
    QVariantMap values = m_values;
    if (!change(values))
        return {};
    if (m_state == FileState::Undecodable) {
        if (auto moved = moveAsideLocked(); !moved)
            return moved;
    }
    if (auto written = writeLocked(DefaultsJsonCodec::encode(values)); !written)
        return written;
    m_values = std::move(values);
    m_state = FileState::Decoded;
    m_problem.clear();
    return {};
}

std::expected<void, PlatformError> DefaultsJsonFile::moveAsideLocked() {
    // Starting at EEXIST lets the loop begin, and it goes on only while names are taken:
    // .recovery, .recovery-2, up to .recovery-99. If all of them exist, error is still EEXIST and
    // the save is refused with the damaged file left in place.
    int error = EEXIST;
    QString target;
    for (int attempt = 1; attempt <= recoveryNameAttempts && error == EEXIST; ++attempt) {
        target = m_path + QStringLiteral(".recovery");
        if (attempt > 1)
            target += QLatin1Char('-') + QString::number(attempt);
        error = renameNoReplace(m_path, target);
    }
    if (error != 0)
        return std::unexpected(PlatformError{
            QStringLiteral(
                "TALVORN did not save its settings because the damaged file %1 could not be kept aside "
                "(%2). Move it elsewhere to let TALVORN start a new one.")
                .arg(m_path, systemReason(error))});
    syncFolder(m_folder);
    qCWarning(lcDefaults).noquote()
        << QStringLiteral(
               "The settings file %1 could not be read, so it was kept as %2 and new settings are saved "
               "in its place.")
               .arg(m_path, target);
    forgetFileLocked(FileState::Absent, {});
    return {};
}

std::expected<void, PlatformError> DefaultsJsonFile::writeLocked(const QByteArray& bytes) {
    // Only holders of the lock write the temporary file, so one left here belongs to a writer that
    // died before renaming it.
    const QByteArray temporary = encoded(m_temporaryPath);
    if (::unlink(temporary.constData()) != 0 && errno != ENOENT)
        return std::unexpected(writeError(systemReason(errno)));
    Descriptor fd(
        openRetrying(m_temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    if (!fd)
        return std::unexpected(writeError(systemReason(errno)));
    struct stat status;
    // The order matters. The data is flushed before the rename, so that a crash does not leave a
    // cut-short file under m_path. fstat comes after the last write, and the rename then changes
    // none of the fields in Identity.
    if (!FileWriting::writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0 ||
        ::fstat(fd.get(), &status) != 0 ||
        ::rename(temporary.constData(), encoded(m_path).constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return std::unexpected(writeError(systemReason(error)));
    }
    // fsync on the file does not cover its new name; the folder is synced so that the rename
    // survives a power cut.
    if (!syncFolder(m_folder))
        return std::unexpected(writeError(systemReason(errno)));

    if (m_heldDescriptor >= 0)
        ::close(m_heldDescriptor);
    // While the file is held open its inode number cannot be given to another file, so a later
    // replacement cannot pass for this one by reusing the number.
    m_heldDescriptor = fd.release();
    m_identity = identityOf(status);
    return {};
}

void DefaultsJsonFile::refreshLocked(bool force) const {
    struct stat status;
    // The cheap path: one stat and no read. A damaged file keeps its descriptor as well, so it is
    // not parsed again until it changes. After Absent or Unreadable there is no descriptor, and
    // each call tries the open again.
    if (!force && m_heldDescriptor >= 0 && ::stat(encoded(m_path).constData(), &status) == 0 &&
        identityOf(status) == m_identity)
        return;

    // Non-blocking, and read only once fstat says it is a regular file: a FIFO in its place must not
    // hang the caller.
    Descriptor fd(openRetrying(m_path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    // A missing folder, or a file in the folder's place, means there are no settings yet.
    if (!fd && (errno == ENOENT || errno == ENOTDIR)) {
        forgetFileLocked(FileState::Absent, {});
        return;
    }
    std::optional<QString> unreadable;
    if (!fd)
        unreadable = systemReason(errno);
    else if (::fstat(fd.get(), &status) != 0)
        unreadable = systemReason(errno);
    else if (!S_ISREG(status.st_mode))
        unreadable = QStringLiteral("it is not a regular file");
    if (unreadable) {
        forgetFileLocked(
            FileState::Unreadable,
            QStringLiteral("TALVORN cannot read its settings file %1 (%2), so it leaves the file as it "
                           "is. Check the file and its permissions.")
                .arg(m_path, *unreadable));
        // There is no identity to go by here, so the sentence is its own key: a new reason is
        // logged, the same one is not repeated.
        reportOnceLocked(m_problem, m_problem);
        return;
    }

    const Identity identity = identityOf(status);
    const QString identityKey = QStringLiteral("%1:%2:%3.%4:%5")
                                    .arg(identity.device)
                                    .arg(identity.inode)
                                    .arg(identity.modifiedSeconds)
                                    .arg(identity.modifiedNanoseconds)
                                    .arg(identity.size);
    const PlatformError tooLarge{
        QStringLiteral("The settings file is damaged: it is larger than %1 bytes.").arg(maximumFileSize)};
    // Starts as the too-large error and is replaced only when the file fits. The size is checked
    // again after reading because the file may have grown since fstat.
    std::expected<QVariantMap, PlatformError> decoded = std::unexpected(tooLarge);
    if (status.st_size <= maximumFileSize) {
        const auto bytes = readUpTo(fd.get(), maximumFileSize);
        if (!bytes) {
            forgetFileLocked(
                FileState::Unreadable,
                QStringLiteral("TALVORN cannot read its settings file %1 (%2), so it leaves the file as "
                               "it is. Check the file and its permissions.")
                    .arg(m_path, systemReason(errno)));
            reportOnceLocked(identityKey, m_problem);
            return;
        }
        if (bytes->size() <= maximumFileSize)
            decoded = DefaultsJsonCodec::decode(*bytes);
    }

    if (m_heldDescriptor >= 0)
        ::close(m_heldDescriptor);
    m_heldDescriptor = fd.release();
    m_identity = identity;
    if (decoded) {
        m_values = *std::move(decoded);
        m_state = FileState::Decoded;
        m_problem.clear();
        return;
    }
    // Settings now read as absent, not as the last good values.
    m_values.clear();
    m_state = FileState::Undecodable;
    m_problem =
        QStringLiteral("%1 TALVORN leaves %2 as it is and, when a setting is next saved, keeps it aside "
                       "under a “.recovery” name.")
            .arg(decoded.error().message, m_path);
    reportOnceLocked(identityKey, m_problem);
}

// Closing the held descriptor also rules out the cheap path, so the next refreshLocked has to open
// the file again.
void DefaultsJsonFile::forgetFileLocked(FileState state, const QString& problem) const {
    if (m_heldDescriptor >= 0)
        ::close(m_heldDescriptor);
    m_heldDescriptor = -1;
    m_identity = {};
    m_values.clear();
    m_state = state;
    m_problem = problem;
}

void DefaultsJsonFile::reportOnceLocked(const QString& key, const QString& sentence) const {
    // Only the last key is remembered. One damaged version warns once however often it is looked
    // at; a changed file has a new key and warns again.
    if (key == m_lastReport)
        return;
    m_lastReport = key;
    qCWarning(lcDefaults).noquote() << sentence;
}

PlatformError DefaultsJsonFile::writeError(const QString& reason) const {
    return PlatformError{
        QStringLiteral("TALVORN could not save its settings to %1 (%2). Check that the disk has free "
                       "space and that the folder can be written to.")
            .arg(m_path, reason)};
}

} // namespace talvorn::platform
