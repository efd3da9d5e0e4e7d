#include "TALVORN/maintenance/transfer/ConfigurationRecordChecks.h"

#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/vocabulary/SettingsSection.h"

namespace talvorn {

std::expected<void, ConfigurationTransferError> checkStoredRecord(const QString& key, const QByteArray& data) {
    // A key of a lent section is checked by the tool that registered that section, or refused when none
    // did: nothing is written that its tool could not read back.
    if (const auto section = lentSectionOfKey(key)) {
        const auto lender = settingssections::find(configurationSectionName(*section));
        if (!lender)
            return std::unexpected(ConfigurationTransferError::invalid());
        return lender->checkStored(key, data);
    }
    return {};
}

} // namespace talvorn
