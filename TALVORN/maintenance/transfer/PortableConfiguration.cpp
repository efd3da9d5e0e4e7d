#include "TALVORN/maintenance/transfer/PortableConfiguration.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"
#include "TALVORN/vocabulary/PortableRecordList.h"
#include "TALVORN/vocabulary/SettingsSection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <functional>

namespace talvorn {

namespace {

using Error = ConfigurationTransferError;
using configurationfields::dateFromJson;
using configurationfields::dateToJson;
using configurationfields::isDateInRange;

template <typename Item>
bool distinctIds(const QList<Item>& items) {
    QSet<QUuid> ids;
    for (const Item& item : items)
        ids.insert(item.id);
    return ids.size() == items.size();
}

// Decodes one present section into the record; the reader's description on failure.
std::expected<void, Error> decodeSection(ConfigurationSection section, const QJsonValue& value,
                                         PortableConfiguration& record) {
    if (isLentSection(section)) {
        const auto lender = settingssections::find(configurationSectionName(section));
        if (!lender)
            return std::unexpected(Error::unsupported());
        auto decoded = lender->decoded(value);
        if (!decoded)
            return std::unexpected(decoded.error());
        record.lent.insert(section, *decoded);
        return {};
    }
    switch (section) {
    case ConfigurationSection::profiles: {
        auto profiles = portable::listOf<PortableProfile>(value);
        if (!profiles)
            return std::unexpected(profiles.error());
        record.profiles = *profiles;
        return {};
    }
    default:
        break;
    }
    return std::unexpected(Error::unreadableField(QString()));
}

} // namespace

bool PortableConfiguration::hasSection(ConfigurationSection section) const {
    switch (section) {
    case ConfigurationSection::profiles:
        return profiles.has_value();
    default:
        return lent.contains(section);
    }
}

QList<ConfigurationSection> PortableConfiguration::sections() const {
    QList<ConfigurationSection> present;
    for (ConfigurationSection section : allConfigurationSections())
        if (hasSection(section))
            present.append(section);
    return present;
}

PortableConfiguration PortableConfiguration::filtered(const QSet<ConfigurationSection>& chosen) const {
    PortableConfiguration copy = *this;
    const auto keep = [&](ConfigurationSection section, auto& field) {
        if (!chosen.contains(section))
            field.reset();
    };
    for (auto it = copy.lent.begin(); it != copy.lent.end();)
        it = chosen.contains(it.key()) ? std::next(it) : copy.lent.erase(it);
    keep(ConfigurationSection::profiles, copy.profiles);
    return copy;
}

std::expected<void, ConfigurationTransferError> PortableConfiguration::validate(const PortableConfiguration& record) {
    if (record.format != formatName || record.version != 1 || !isDateInRange(record.createdAt) ||
        record.sections().isEmpty())
        return std::unexpected(Error::unsupported());
    const auto holds = [](bool accepted) -> std::expected<void, Error> {
        if (!accepted)
            return std::unexpected(Error::invalid());
        return {};
    };
    for (ConfigurationSection section : record.sections()) {
        std::expected<void, Error> accepted;
        if (isLentSection(section)) {
            const auto lender = settingssections::find(configurationSectionName(section));
            if (!lender)
                return std::unexpected(Error::unsupported());
            accepted = lender->accepted(record.lent.value(section));
            if (!accepted)
                return accepted;
            continue;
        }
        switch (section) {
        case ConfigurationSection::profiles:
            accepted = holds(record.profiles->size() <= mostProfiles && distinctIds(*record.profiles) &&
                             std::all_of(record.profiles->cbegin(), record.profiles->cend(),
                                         [](const PortableProfile& profile) { return profile.isValid(); }));
            break;
        default:
            break;
        }
        if (!accepted)
            return accepted;
    }
    return {};
}

QJsonObject PortableConfiguration::toJson() const {
    QJsonObject object{{QStringLiteral("format"), format},
                       {QStringLiteral("version"), double(version)},
                       {QStringLiteral("createdAt"), dateToJson(createdAt)}};
    const auto put = [&](ConfigurationSection section, const QJsonValue& value) {
        object.insert(configurationSectionName(section), value);
    };
    for (auto it = lent.cbegin(); it != lent.cend(); ++it)
        put(it.key(), it.value());
    if (profiles)
        put(ConfigurationSection::profiles, portable::arrayOf(*profiles));
    return object;
}

std::expected<PortableConfiguration, ConfigurationTransferError> PortableConfiguration::decode(const QByteArray& bytes) {
    if (bytes.size() > byteLimit)
        return std::unexpected(Error::tooLarge());
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(Error::undecodable());
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(QStringLiteral("format"));
    const auto version = configurationfields::integerFromJson(object.value(QStringLiteral("version")));
    const auto createdAt = dateFromJson(object.value(QStringLiteral("createdAt")));
    if (!format.isString())
        return std::unexpected(Error::unreadableField(QStringLiteral("format")));
    if (!version)
        return std::unexpected(Error::unreadableField(QStringLiteral("version")));
    if (!createdAt)
        return std::unexpected(Error::unreadableField(QStringLiteral("createdAt")));

    PortableConfiguration record;
    record.format = format.toString();
    record.version = *version;
    record.createdAt = *createdAt;
    for (ConfigurationSection section : allConfigurationSections()) {
        const QJsonValue value = object.value(configurationSectionName(section));
        if (value.isUndefined() || value.isNull())
            continue;
        if (auto decoded = decodeSection(section, value, record); !decoded)
            return std::unexpected(decoded.error().within(configurationSectionName(section)));
    }
    if (auto accepted = validate(record); !accepted)
        return std::unexpected(accepted.error());
    return record;
}

std::expected<QByteArray, ConfigurationTransferError> PortableConfiguration::encoded(const PortableConfiguration& record) {
    if (auto accepted = validate(record); !accepted)
        return std::unexpected(accepted.error());
    const QByteArray bytes = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    if (bytes.size() > byteLimit)
        return std::unexpected(Error::tooLarge());
    return bytes;
}

} // namespace talvorn
