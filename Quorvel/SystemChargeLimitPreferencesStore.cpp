#include "Quorvel/SystemChargeLimitPreferencesStore.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace quorvel {

namespace {

using Kind = SystemChargeLimitFailure::Kind;

std::unexpected<SystemChargeLimitFailure> failure(Kind kind) { return std::unexpected(SystemChargeLimitFailure{kind}); }

// A threshold is written whole. On sysfs one write is one value, and nothing can be created or renamed
// there; any other file (a fixture tree standing in for /sys) is replaced under a new name, so a shorter
// value never leaves the tail of a longer one behind ("80" over "100" reading "800") and a reader never
// meets a half-written file.
bool writeFile(const QString& path, const QByteArray& value) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    struct statfs filesystem {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || ::fstatfs(fd, &filesystem) != 0) {
        ::close(fd);
        return false;
    }
    if (filesystem.f_type == SYSFS_MAGIC) {
        // sysfs takes one attribute value per write; a driver refusing it answers here (EINVAL).
        const bool written = ::write(fd, value.constData(), size_t(value.size())) == value.size();
        return ::close(fd) == 0 && written;
    }
    ::close(fd);
    const QFileInfo file(path);
    struct stat folder {};
    if (::stat(QFile::encodeName(file.path()).constData(), &folder) != 0)
        return false;
    return StateFolder(file.path(), folder.st_uid).replace(file.fileName(), value, status.st_mode & 07777);
}

} // namespace

SystemChargeLimitPreferencesStore::SystemChargeLimitPreferencesStore(Services services)
    : m_services(std::move(services))
    , m_sysfs(m_services.root) {
    if (!m_services.writeAttribute)
        m_services.writeAttribute = writeFile;
}

std::expected<SystemChargePreferences, SystemChargeLimitFailure> SystemChargeLimitPreferencesStore::readPreferences() {
    SystemChargePreferences snapshot;
    for (const QString& battery : m_sysfs.batteries()) {
        for (const QString& attribute : {talvorn::ChargeThresholdSysfs::endAttribute, talvorn::ChargeThresholdSysfs::startAttribute}) {
            QFile file(m_sysfs.supplyFolder(battery) + QLatin1Char('/') + attribute);
            if (!file.exists())
                continue;
            if (!file.open(QIODevice::ReadOnly))
                return failure(Kind::preferences);
            snapshot.values.insert(battery + QLatin1Char('/') + attribute, file.read(64).trimmed());
        }
    }
    return snapshot;
}

bool SystemChargeLimitPreferencesStore::write(const QString& key, const QByteArray& value) {
    return m_services.writeAttribute(m_sysfs.supplyFolder(SystemChargePreferences::batteryOf(key)) + QLatin1Char('/') +
                                         key.section(QLatin1Char('/'), 1),
                                     value);
}

std::expected<void, SystemChargeLimitFailure>
SystemChargeLimitPreferencesStore::writePreferences(const SystemChargePreferences& snapshot) {
    if (!m_services.isRoot())
        return failure(Kind::preferences);
    for (auto it = snapshot.values.cbegin(); it != snapshot.values.cend(); ++it)
        if (!SystemChargePreferences::isManagedKey(it.key()))
            return failure(Kind::preferences);
    const auto current = readPreferences();
    if (!current)
        return std::unexpected(current.error());
    const QList<QString> batteries = m_sysfs.batteries();
    for (auto it = snapshot.values.cbegin(); it != snapshot.values.cend(); ++it)
        if (!batteries.contains(SystemChargePreferences::batteryOf(it.key())))
            return failure(Kind::preferences);
    if (!writeAll(snapshot, *current)) {
        // A driver that refused one value may have taken another: what it took goes back, so the
        // thresholds are the earlier ones again and a rollback recognises them.
        if (const auto partial = readPreferences())
            writeAll(*current, *partial);
        return failure(Kind::preferences);
    }
    const auto readBack = readPreferences();
    if (!readBack)
        return std::unexpected(readBack.error());
    for (auto it = snapshot.values.cbegin(); it != snapshot.values.cend(); ++it)
        if (readBack->values.value(it.key()) != it.value()) {
            writeAll(*current, *readBack);
            return failure(Kind::preferences);
        }
    return {};
}

bool SystemChargeLimitPreferencesStore::writeAll(const SystemChargePreferences& snapshot,
                                                 const SystemChargePreferences& current) {
    for (const QString& battery : m_sysfs.batteries()) {
        const QString endKey = SystemChargePreferences::endKey(battery);
        const QString startKey = SystemChargePreferences::startKey(battery);
        // Drivers refuse a start at or above the end: lowering the end moves the start down first, raising
        // it moves the end up first, so the pair is valid after every single write.
        const QList<QString> order = snapshot.values.value(endKey).toInt() < current.values.value(endKey).toInt()
                                         ? QList<QString>{startKey, endKey}
                                         : QList<QString>{endKey, startKey};
        bool first = true;
        for (const QString& key : order) {
            const auto wanted = snapshot.values.constFind(key);
            if (wanted == snapshot.values.cend() || current.values.value(key) == *wanted)
                continue;
            if (!first && m_services.crashPoint)
                m_services.crashPoint("between-thresholds");
            if (!write(key, *wanted))
                return false;
            first = false;
        }
    }
    return true;
}

std::expected<std::optional<SystemChargeLimitJournal>, SystemChargeLimitFailure> SystemChargeLimitPreferencesStore::load() {
    const auto bytes = m_services.folder.read(journalName, SystemChargeLimitJournal::byteLimit);
    if (!bytes)
        return failure(Kind::journal);
    if (!bytes->has_value())
        return std::optional<SystemChargeLimitJournal>{};
    if ((*bytes)->isEmpty())
        return failure(Kind::journal);
    auto journal = SystemChargeLimitJournal::decode(**bytes);
    if (!journal)
        return failure(Kind::journal);
    return std::optional<SystemChargeLimitJournal>{*journal};
}

std::expected<void, SystemChargeLimitFailure> SystemChargeLimitPreferencesStore::save(const SystemChargeLimitJournal& journal) {
    if (const auto current = load(); !current)
        return std::unexpected(current.error());
    const QByteArray bytes = journal.encode();
    if (bytes.size() > SystemChargeLimitJournal::byteLimit || !m_services.folder.replace(journalName, bytes))
        return failure(Kind::journal);
    return {};
}

std::expected<void, SystemChargeLimitFailure> SystemChargeLimitPreferencesStore::remove() {
    const auto current = load();
    if (!current)
        return std::unexpected(current.error());
    if (!current->has_value())
        return {};
    if (!m_services.folder.remove(journalName))
        return failure(Kind::journal);
    return {};
}

} // namespace quorvel
