// The import of a shared settings file: its sections turned into the changes of this computer's keys.
#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/transfer/PortableConfiguration.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;

} // namespace

std::expected<ConfigurationMutation::List, ConfigurationTransferError>
ConfigurationMutation::importChanges(const PortableConfiguration& record, const ConfigurationMappings& mappings,
                                     const SettingsImportContext* context) {
    if (auto accepted = PortableConfiguration::validate(record); !accepted)
        return std::unexpected(accepted.error());
    List changes;
    const SettingsSectionChoices choices = mappings.sectionChoices(context);
    for (auto section = record.lent.cbegin(); section != record.lent.cend(); ++section) {
        const auto lender = settingssections::find(configurationSectionName(section.key()));
        if (!lender)
            return std::unexpected(Error::unsupported());
        const auto written = lender->importedWith(section.value(), choices);
        if (!written)
            return std::unexpected(written.error());
        // A section writes only the keys the transfer lists for it.
        const QStringList keys = configurationSectionKeys(section.key());
        for (const SettingsSectionChange& change : *written) {
            if (!keys.contains(change.key))
                return std::unexpected(Error::invalid());
            std::visit([&](const auto& value) { changes.append({change.key, ConfigurationValue{value}}); },
                       change.value);
        }
    }
    if (auto valid = validateChanges(changes); !valid)
        return std::unexpected(valid.error());
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ConfigurationMutation& a, const ConfigurationMutation& b) { return a.key < b.key; });
    return changes;
}

} // namespace talvorn
