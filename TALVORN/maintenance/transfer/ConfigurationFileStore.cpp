#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"
#include "platform/files/FileWriting.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;

// An open descriptor, closed when it goes.
class Descriptor final {
public:
    explicit Descriptor(int descriptor = -1)
        : m_descriptor(descriptor) {}
    Descriptor(Descriptor&& other) noexcept
        : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    Descriptor& operator=(Descriptor&&) = delete;
    ~Descriptor() {
        if (m_descriptor >= 0)
            ::close(m_descriptor);
    }
    int get() const { return m_descriptor; }
    bool isOpen() const { return m_descriptor >= 0; }

private:
    int m_descriptor;
};

QByteArray encodedPath(const QString& path) {
    return QFile::encodeName(path);
}

QString systemReason() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder itself, refusing a link or anything but a directory.
std::expected<Descriptor, Error> openFolder(const QString& directory) {
    Descriptor folder(
        ::open(encodedPath(directory).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.isOpen())
        return std::unexpected(Error::storageUnavailable());
    return folder;
}

std::expected<void, Error> syncFolder(const Descriptor& folder) {
    if (!platform::FileWriting::syncFolder(folder.get()))
        return std::unexpected(Error::storageUnavailable());
    return {};
}

// The first `count` user-perceived characters of `text`.
QString leadingCharacters(const QString& text, qsizetype count) {
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype characters = 0;
    while (characters < count && boundaries.toNextBoundary() >= 0)
        ++characters;
    if (characters < count)
        return text;
    return text.left(boundaries.position());
}

} // namespace

ConfigurationFileStore::ConfigurationFileStore(QString directory)
    : m_directory(std::move(directory)) {}

QString ConfigurationFileStore::defaultDirectory(const platform::Paths& paths) {
    return paths.applicationSupport + QStringLiteral("/Configuration");
}

QString ConfigurationFileStore::recoveryFileName(const QUuid& id) {
    return QStringLiteral("recovery-") + configurationfields::uuidText(id) + QStringLiteral(".json");
}

bool ConfigurationFileStore::hasPending() const {
    struct stat status;
    return ::stat(encodedPath(m_directory + QLatin1Char('/') + pendingFileName).constData(), &status) == 0;
}

std::expected<void, ConfigurationTransferError> ConfigurationFileStore::ensureDirectory() const {
    const QString absolute = QDir::cleanPath(QDir(m_directory).absolutePath());
    // Each missing folder is created with 0700 itself; an existing one keeps its permissions.
    qsizetype from = 1;
    while (from <= absolute.size()) {
        qsizetype slash = absolute.indexOf(QLatin1Char('/'), from);
        if (slash < 0)
            slash = absolute.size();
        const QByteArray prefix = encodedPath(absolute.left(slash));
        if (::mkdir(prefix.constData(), 0700) != 0 && errno != EEXIST)
            return std::unexpected(Error::system(QStringLiteral("The folder “%1” could not be created: %2.")
                                                     .arg(absolute.left(slash), systemReason())));
        from = slash + 1;
    }
    if (auto folder = openFolder(m_directory); !folder)
        return std::unexpected(folder.error());
    return {};
}

std::expected<QByteArray, ConfigurationTransferError> ConfigurationFileStore::readFile(const QString& name,
                                                                                       qint64 limit) const {
    auto folder = openFolder(m_directory);
    if (!folder)
        return std::unexpected(folder.error());
    // Non-blocking, so a FIFO under a record's name cannot hold the launch.
    Descriptor file(::openat(folder->get(), encodedPath(name).constData(),
                             O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen())
        return std::unexpected(Error::storageUnavailable());
    struct stat status;
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::unexpected(Error::storageUnavailable());
    if (status.st_size > limit)
        return std::unexpected(Error::tooLarge());

    // Room for what fstat reported plus one byte, growing (up to the limit plus one) only if the file
    // grows while it is read: a file that ends up over the limit is refused, never cut short.
    QByteArray bytes;
    bytes.resize(qsizetype(std::min<qint64>(status.st_size, limit)) + 1);
    qsizetype total = 0;
    while (true) {
        if (total == bytes.size()) {
            if (bytes.size() > limit)
                break;
            bytes.resize(qsizetype(std::min<qint64>(qint64(bytes.size()) * 2, limit + 1)));
        }
        const ssize_t result = ::read(file.get(), bytes.data() + total, size_t(bytes.size() - total));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0)
            return std::unexpected(Error::system(
                QStringLiteral("The file “%1” could not be read: %2.").arg(name, systemReason())));
        if (result == 0)
            break;
        total += result;
    }
    if (total > limit)
        return std::unexpected(Error::tooLarge());
    if (total == 0)
        return std::unexpected(Error::undecodable());
    bytes.truncate(total);
    return bytes;
}

std::expected<QJsonObject, ConfigurationTransferError>
ConfigurationFileStore::readObject(const QString& name, qint64 limit) const {
    auto bytes = readFile(name, limit);
    if (!bytes)
        return std::unexpected(bytes.error());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(Error::undecodable());
    return document.object();
}

std::expected<void, ConfigurationTransferError>
ConfigurationFileStore::writeAtomically(const QJsonObject& record, const QString& name) const {
    auto folder = openFolder(m_directory);
    if (!folder)
        return std::unexpected(folder.error());
    const QByteArray bytes = QJsonDocument(record).toJson(QJsonDocument::Compact);
    if (bytes.size() > recordByteLimit)
        return std::unexpected(Error::tooLarge());

    const QByteArray temporary =
        encodedPath(QStringLiteral(".transaction-") + configurationfields::uuidText(QUuid::createUuid()));
    Descriptor file(::openat(folder->get(), temporary.constData(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file.isOpen())
        return std::unexpected(Error::storageUnavailable());

    const bool replaced =
        platform::FileWriting::writeAll(file.get(), bytes) && ::fsync(file.get()) == 0 &&
        ::renameat(folder->get(), temporary.constData(), folder->get(), encodedPath(name).constData()) == 0;
    if (!replaced) {
        ::unlinkat(folder->get(), temporary.constData(), 0);
        return std::unexpected(Error::storageUnavailable());
    }
    return syncFolder(*folder);
}

std::expected<void, ConfigurationTransferError>
ConfigurationFileStore::writeStatus(ConfigurationTransferStatus::State state, const QString& message) const {
    const ConfigurationTransferStatus status{state, QDateTime::currentDateTimeUtc(), message};
    return writeAtomically(status.toJson(), statusFileName);
}

std::expected<std::optional<PendingConfiguration>, ConfigurationTransferError>
ConfigurationFileStore::loadPending() const {
    if (!hasPending())
        return std::nullopt;
    auto object = readObject(pendingFileName, recordByteLimit);
    if (!object)
        return std::unexpected(object.error());
    auto pending = PendingConfiguration::fromJson(*object);
    if (!pending)
        return std::unexpected(pending.error());
    if (auto valid = pending->validate(); !valid)
        return std::unexpected(valid.error());
    return std::optional<PendingConfiguration>(std::move(*pending));
}

std::expected<std::optional<ConfigurationTransferStatus>, ConfigurationTransferError>
ConfigurationFileStore::loadStatus() const {
    struct stat existing;
    if (::stat(encodedPath(m_directory + QLatin1Char('/') + statusFileName).constData(), &existing) != 0)
        return std::nullopt;
    auto object = readObject(statusFileName, statusByteLimit);
    if (!object)
        return std::unexpected(object.error());
    auto status = ConfigurationTransferStatus::fromJson(*object);
    if (!status)
        return std::unexpected(status.error());
    if (status->message.toUtf8().size() > statusMessageByteLimit ||
        !configurationfields::isDateInRange(status->date))
        return std::unexpected(Error::invalid());
    return std::optional<ConfigurationTransferStatus>(std::move(*status));
}

std::expected<ConfigurationRecovery, ConfigurationTransferError>
ConfigurationFileStore::loadRecovery(const QUuid& id) const {
    auto object = readObject(recoveryFileName(id), recordByteLimit);
    if (!object)
        return std::unexpected(object.error());
    auto recovery = ConfigurationRecovery::fromJson(*object);
    if (!recovery)
        return std::unexpected(recovery.error());
    if (recovery->id != id)
        return std::unexpected(Error::invalid());
    if (auto valid = recovery->validate(); !valid)
        return std::unexpected(valid.error());
    return std::move(*recovery);
}

std::expected<void, ConfigurationTransferError> ConfigurationFileStore::finishImport() const {
    auto pending = loadPending();
    if (!pending)
        return std::unexpected(pending.error());
    const bool fromRectangle = *pending && (*pending)->source == PendingConfiguration::Source::rectangle;
    const QString message =
        fromRectangle ? QStringLiteral("Selected Rectangle shortcuts imported. Check their registration in "
                                       "Settings → Shortcuts. Your other window settings are unchanged.")
                      : QStringLiteral("Configuration imported. Imported rules remain paused. Review mapped "
                                       "locations, shortcuts and hardware compatibility before use.");
    if (auto written = writeStatus(ConfigurationTransferStatus::State::applied, message); !written)
        return written;
    if (!hasPending())
        return {};
    auto folder = openFolder(m_directory);
    if (!folder)
        return std::unexpected(folder.error());
    if (::unlinkat(folder->get(), encodedPath(pendingFileName).constData(), 0) != 0)
        return std::unexpected(Error::system(
            QStringLiteral("The prepared import could not be removed: %1.").arg(systemReason())));
    return syncFolder(*folder);
}

std::expected<void, ConfigurationTransferError>
ConfigurationFileStore::recordFailure(const QString& message) const {
    return withTransaction([&]() -> std::expected<void, Error> {
        return writeStatus(ConfigurationTransferStatus::State::failed,
                           leadingCharacters(message, failureMessageLength));
    });
}

std::expected<void, ConfigurationTransferError>
ConfigurationFileStore::withTransaction(const std::function<std::expected<void, Error>()>& body) const {
    if (auto created = ensureDirectory(); !created)
        return created;
    auto folder = openFolder(m_directory);
    if (!folder)
        return std::unexpected(folder.error());
    Descriptor lock(::openat(folder->get(), encodedPath(lockFileName).constData(),
                             O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock.isOpen())
        return std::unexpected(Error::storageUnavailable());
    struct stat status;
    if (::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return std::unexpected(Error::storageUnavailable());
    auto result = body();
    ::flock(lock.get(), LOCK_UN);
    return result;
}

} // namespace talvorn
