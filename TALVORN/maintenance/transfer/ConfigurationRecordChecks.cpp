#include "TALVORN/maintenance/transfer/ConfigurationRecordChecks.h"

#include "TALVORN/automation/profiles/TalvornProfile.h"
#include "TALVORN/maintenance/transfer/ConfigurationSection.h"
#include "TALVORN/power/awakerules/KeepAwakeRuleConfiguration.h"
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

std::expected<QJsonValue, Error> parsed(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson('[' + data + ']', &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::unexpected(Error::undecodable());
    return document.array().first();
}

std::expected<QJsonObject, Error> parsedObject(const QByteArray& data) {
    auto value = parsed(data);
    if (!value)
        return std::unexpected(value.error());
    if (!value->isObject())
        return std::unexpected(Error::undecodable());
    return value->toObject();
}

std::expected<void, Error> accepted(bool holds) {
    if (!holds)
        return std::unexpected(Error::invalid());
    return {};
}

const QHash<QString, Check>& checks() {
    static const QHash<QString, Check> table{
        {QStringLiteral("talvorn.keepAwakeRules"),
         [](const QByteArray& data) -> std::expected<void, Error> {
             auto object = parsedObject(data);
             if (!object)
                 return std::unexpected(object.error());
             const auto rules = KeepAwakeRuleConfiguration::fromJson(*object);
             if (!rules)
                 return std::unexpected(Error::system(rules.error().message));
             return accepted(rules->isValid());
         }},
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
    for (ConfigurationSection section : allConfigurationSections()) {
        if (!isLentSection(section) || !configurationSectionKeys(section).contains(key))
            continue;
        const auto lender = settingssections::find(configurationSectionName(section));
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
