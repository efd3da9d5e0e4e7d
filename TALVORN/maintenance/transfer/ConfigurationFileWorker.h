#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationFileSnapshot.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"

#include <QString>
#include <expected>

namespace talvorn {

// The transfer's file work: reading the store's state, reading a shared settings file the user chose,
// and the store's changes, each with the store's lock where it writes. Every operation blocks and keeps
// no state beyond the store, so the transfer controller runs them one at a time off the main thread.
class ConfigurationFileWorker final {
public:
    static constexpr qint64 sharedFileLimit = PortableConfiguration::byteLimit;

    explicit ConfigurationFileWorker(ConfigurationFileStore store);

    const ConfigurationFileStore& store() const { return m_store; }

    // Also known as snapshot.
    ConfigurationFileSnapshot loadState() const;

    // The shared settings file at `path`, opened without waiting and read only when it is a regular
    // file, at most one byte past its limit (`tooLarge` beyond), empty refused, then decoded and
    // accepted (also known as readImport). Access to a file the user chose needs no grant here.
    static std::expected<PortableConfiguration, ConfigurationTransferError> readShared(const QString& path);

    // The folder created when needed, then preparing under the store's lock.
    std::expected<ConfigurationFileStore::Prepared, ConfigurationTransferError>
    prepare(const ConfigurationMutation::List& mutations, const ConfigurationMutation::List& baseline,
            PendingConfiguration::Source source, const QList<ConfigurationSection>& sections) const;

private:
    ConfigurationFileStore m_store;
};

} // namespace talvorn
