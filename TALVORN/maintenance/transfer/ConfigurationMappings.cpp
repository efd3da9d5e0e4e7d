#include "TALVORN/maintenance/transfer/ConfigurationMappings.h"

#include "TALVORN/vocabulary/PortableRecordList.h"

namespace talvorn {

QString ConfigurationMappings::joinedKey(const QUuid& first, const QUuid& second) {
    return portable::joinedKey(first, second);
}

SettingsSectionChoices ConfigurationMappings::sectionChoices(const SettingsImportContext* context) const {
    return {folders, displays, windows, applications, predicateValues, profiles,
            context ? std::optional<SettingsImportContext>(*context) : std::nullopt};
}

} // namespace talvorn
