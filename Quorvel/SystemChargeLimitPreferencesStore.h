#pragma once

#include "Quorvel/StateFolder.h"
#include "Quorvel/SystemChargeLimitStorage.h"
#include "shared/ChargeThresholdSysfs.h"

#include <functional>

namespace quorvel {

// The thresholds of every system battery in <root>/sys/class/power_supply and the journal file `name`
// in the helper's state folder (owner-checked, never through a symbolic link, at most 16384 bytes, not
// empty, replaced only by rename). Writes follow the order drivers accept (start below end at every
// step) and are read back; a value the driver refused, rounded or reset is a `preferences` failure.
class SystemChargeLimitPreferencesStore final : public SystemChargeLimitStorage {
public:
    static inline const QString journalName = QStringLiteral("system-limit");

    struct Services {
        QString root;
        StateFolder folder;
        std::function<bool()> isRoot;
        // Writes one attribute's text; by default the file itself. Tests put driver quirks here.
        std::function<bool(const QString& path, const QByteArray& value)> writeAttribute = {};
        // Called at points where a crash must leave a recoverable state; tests end the process there.
        std::function<void(const char* point)> crashPoint = {};
    };

    explicit SystemChargeLimitPreferencesStore(Services services);

    std::expected<SystemChargePreferences, SystemChargeLimitFailure> readPreferences() override;
    std::expected<void, SystemChargeLimitFailure> writePreferences(const SystemChargePreferences& snapshot) override;
    std::expected<std::optional<SystemChargeLimitJournal>, SystemChargeLimitFailure> load() override;
    std::expected<void, SystemChargeLimitFailure> save(const SystemChargeLimitJournal& journal) override;
    std::expected<void, SystemChargeLimitFailure> remove() override;

private:
    bool write(const QString& key, const QByteArray& value);
    // Writes every battery's thresholds of `snapshot` that differ from `current`, in a valid order.
    bool writeAll(const SystemChargePreferences& snapshot, const SystemChargePreferences& current);

    Services m_services;
    talvorn::ChargeThresholdSysfs m_sysfs;
};

} // namespace quorvel
