#include "TALVORN/maintenance/transfer/ConfigurationRecordChecks.h"

#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <functional>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using Check = std::function<std::expected<void, Error>(const QByteArray&)>;

const QHash<QString, Check>& checks() {
    static const QHash<QString, Check> table{
        {TalvornProfileLibrary::key,
         [](const QByteArray& data) -> std::expected<void, Error> {
             const auto library = TalvornProfileLibrary::decode(data);
             if (!library)
                 return std::unexpected(Error::system(library.error().message));
             return {};
         }},
    };
    return table;
}

} // namespace

std::expected<void, ConfigurationTransferError> checkStoredRecord(const QString& key, const QByteArray& data) {
    // A key of a lent section is checked by the tool that registered that section, or refused when none
    // did: nothing is written that its tool could not read back.
    if (const auto section = lentSectionOfKey(key)) {
        const auto lender = settingssections::find(configurationSectionName(*section));
        if (!lender)
            return std::unexpected(Error::invalid());
        return lender->checkStored(key, data);
    }
    const auto check = checks().constFind(key);
    if (check == checks().cend())
        return {};
    return (*check)(data);
}

} // namespace talvorn
