#include "TALVORN/maintenance/transfer/ConfigurationFileWorker.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

using Error = ConfigurationTransferError;

ConfigurationFileWorker::ConfigurationFileWorker(ConfigurationFileStore store)
    : m_store(std::move(store)) {}

ConfigurationFileSnapshot ConfigurationFileWorker::loadState() const {
    return ConfigurationFileSnapshot::read(m_store);
}

std::expected<PortableConfiguration, Error> ConfigurationFileWorker::readShared(const QString& path) {
    const auto failed = [&] {
        return std::unexpected(Error::system(QStringLiteral("The file “%1” could not be read: %2.")
                                                 .arg(path, QString::fromLocal8Bit(std::strerror(errno)))));
    };
    // Non-blocking, so a FIFO or device under a ".json" name cannot hold the worker or the page.
    const int file = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file < 0)
        return failed();
    struct stat status;
    if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(file);
        return std::unexpected(Error::system(QStringLiteral("“%1” is not a regular file.").arg(path)));
    }
    QByteArray bytes(sharedFileLimit + 1, Qt::Uninitialized);
    qsizetype total = 0;
    while (total < bytes.size()) {
        const ssize_t result = ::read(file, bytes.data() + total, size_t(bytes.size() - total));
        if (result < 0 && errno == EINTR)
            continue;
        if (result < 0) {
            auto error = failed();
            ::close(file);
            return error;
        }
        if (result == 0)
            break;
        total += result;
    }
    ::close(file);
    if (total > sharedFileLimit)
        return std::unexpected(Error::tooLarge(sharedFileLimit));
    if (total == 0)
        return std::unexpected(Error::unsupported());
    bytes.truncate(total);
    return PortableConfiguration::decode(bytes);
}

std::expected<ConfigurationFileStore::Prepared, Error>
ConfigurationFileWorker::prepare(const ConfigurationMutation::List& mutations,
                                 const ConfigurationMutation::List& baseline, PendingConfiguration::Source source,
                                 const QList<ConfigurationSection>& sections) const {
    if (auto created = m_store.ensureDirectory(); !created)
        return std::unexpected(created.error());
    std::optional<std::expected<ConfigurationFileStore::Prepared, Error>> result;
    auto locked = m_store.withTransaction([&]() -> std::expected<void, Error> {
        result = m_store.prepare(mutations, baseline, source, sections);
        return {};
    });
    if (!locked)
        return std::unexpected(locked.error());
    return *std::move(result);
}

} // namespace talvorn
