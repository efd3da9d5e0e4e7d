#include "TALVORN/maintenance/transfer/ConfigurationRecovery.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"

#include <QSet>

namespace talvorn {

using namespace configurationfields;

QJsonObject ConfigurationRecovery::toJson() const {
    return QJsonObject{
        {QStringLiteral("createdAt"), dateToJson(createdAt)},
        {QStringLiteral("fingerprint"), fingerprint},
        {QStringLiteral("id"), uuidText(id)},
        {QStringLiteral("sections"), sectionsToJson(sections)},
        {QStringLiteral("values"), configurationMutationsToJson(values)},
        {QStringLiteral("version"), double(version)},
    };
}

std::expected<ConfigurationRecovery, ConfigurationTransferError>
ConfigurationRecovery::fromJson(const QJsonObject& object) {
    const auto version = integerFromJson(object.value(QStringLiteral("version")));
    const QJsonValue idText = object.value(QStringLiteral("id"));
    const auto id = uuidFromText(idText.toString());
    const auto createdAt = dateFromJson(object.value(QStringLiteral("createdAt")));
    const QJsonValue fingerprint = object.value(QStringLiteral("fingerprint"));
    if (!version || !idText.isString() || !id || !createdAt || !fingerprint.isString())
        return std::unexpected(ConfigurationTransferError::undecodable());
    auto sections = sectionsFromJson(object.value(QStringLiteral("sections")));
    if (!sections)
        return std::unexpected(sections.error());
    auto values = configurationMutationsFromJson(object.value(QStringLiteral("values")));
    if (!values)
        return std::unexpected(values.error());

    ConfigurationRecovery recovery;
    recovery.version = *version;
    recovery.id = *id;
    recovery.createdAt = *createdAt;
    recovery.sections = std::move(*sections);
    recovery.values = std::move(*values);
    recovery.fingerprint = fingerprint.toString();
    return recovery;
}

std::expected<void, ConfigurationTransferError> ConfigurationRecovery::validate() const {
    if (version != 1 || !isDateInRange(createdAt) || !sectionsAreValid(sections) || values.isEmpty())
        return std::unexpected(ConfigurationTransferError::invalid());
    QSet<QString> keys;
    for (const ConfigurationMutation& value : values) {
        if (keys.contains(value.key))
            return std::unexpected(ConfigurationTransferError::invalid());
        keys.insert(value.key);
    }
    if (keys != keysOfSections(sections))
        return std::unexpected(ConfigurationTransferError::invalid());
    const auto computed = ConfigurationMutation::fingerprint(values);
    if (!computed)
        return std::unexpected(computed.error());
    if (*computed != fingerprint)
        return std::unexpected(ConfigurationTransferError::invalid());
    if (auto canonical = ConfigurationMutation::canonicalData(values); !canonical)
        return std::unexpected(canonical.error());
    return {};
}

} // namespace talvorn
