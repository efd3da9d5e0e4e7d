/*
 * Reads, checks and writes the portable settings file. Bytes pass a size test and a JSON parse,
 * then the header fields and each present section are decoded into a record, which must pass
 * validate before it is returned. Writing runs the same validation first and measures the finished
 * bytes last. The content of a section is left to the lender registered under the section's name,
 * so both directions depend on that lender being found.
 */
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

// Decodes one present section into the record; the reader's description on failure.
std::expected<void, Error> decodeSection(ConfigurationSection section, const QJsonValue& value,
                                         PortableConfiguration& record) {
    // The lender's own error is passed on, and the record is changed only after decoding has
    // succeeded.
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
    // The field name stays empty here because decode adds the section's name through within().
    return std::unexpected(Error::unreadableField(QString()));
}

} // namespace

bool PortableConfiguration::hasSection(ConfigurationSection section) const {
    return lent.contains(section);
}

QList<ConfigurationSection> PortableConfiguration::sections() const {
    QList<ConfigurationSection> present;
    // Walking the full list gives the fixed order of the sections, whatever order the map keeps
    // its keys in.
    for (ConfigurationSection section : allConfigurationSections())
        if (hasSection(section))
            present.append(section);
    return present;
}

PortableConfiguration PortableConfiguration::filtered(const QSet<ConfigurationSection>& chosen) const {
    PortableConfiguration copy = *this;
    // erase() returns the next entry, so the iterator is advanced by hand only when an entry is
    // kept; stepping on from an erased entry would be invalid. The loop works on the copy, so this
    // record keeps its sections.
    for (auto it = copy.lent.begin(); it != copy.lent.end();)
        it = chosen.contains(it.key()) ? std::next(it) : copy.lent.erase(it);
    return copy;
}

std::expected<void, ConfigurationTransferError> PortableConfiguration::validate(const PortableConfiguration& record) {
    if (record.format != formatName || record.version != 1 || !isDateInRange(record.createdAt) ||
        record.sections().isEmpty())
        return std::unexpected(Error::unsupported());
    // decode cannot produce a section that is not lent, but a record built in memory can hold one
    // in the map, so the test is repeated here.
    for (ConfigurationSection section : record.sections()) {
        if (!isLentSection(section))
            return std::unexpected(Error::unsupported());
        const auto lender = settingssections::find(configurationSectionName(section));
        if (!lender)
            return std::unexpected(Error::unsupported());
        if (auto accepted = lender->accepted(record.lent.value(section)); !accepted)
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
    // QJsonObject orders its keys itself, so the order of insertion does not affect the file.
    // Nothing is validated here; encoded does that first.
    for (auto it = lent.cbegin(); it != lent.cend(); ++it)
        put(it.key(), it.value());
    return object;
}

std::expected<PortableConfiguration, ConfigurationTransferError> PortableConfiguration::decode(const QByteArray& bytes) {
    // The size is tested before parsing, so an oversized file costs no parse. The limit is
    // inclusive: 1,048,576 bytes pass and 1,048,577 do not.
    if (bytes.size() > byteLimit)
        return std::unexpected(Error::tooLarge(byteLimit));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::unexpected(Error::undecodable());
    const QJsonObject object = document.object();
    const QJsonValue format = object.value(QStringLiteral("format"));
    const auto version = configurationfields::integerFromJson(object.value(QStringLiteral("version")));
    const auto createdAt = dateFromJson(object.value(QStringLiteral("createdAt")));
    // The first bad field in the order format, version, createdAt is the one reported. Only the
    // types matter here; a wrong format name or version is refused later by validate.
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
        // within() is given the section's name so that the error can tell which section failed.
        if (auto decoded = decodeSection(section, value, record); !decoded)
            return std::unexpected(decoded.error().within(configurationSectionName(section)));
    }
    // A file with a good header but no sections gets this far and is refused here as unsupported.
    if (auto accepted = validate(record); !accepted)
        return std::unexpected(accepted.error());
    return record;
}

std::expected<QByteArray, ConfigurationTransferError> PortableConfiguration::encoded(const PortableConfiguration& record) {
    if (auto accepted = validate(record); !accepted)
        return std::unexpected(accepted.error());
    const QByteArray bytes = QJsonDocument(record.toJson()).toJson(QJsonDocument::Indented);
    // The indented text is what gets measured, so its whitespace counts towards the limit. It is
    // the same limit decode applies to incoming bytes.
    if (bytes.size() > byteLimit)
        return std::unexpected(Error::tooLarge(byteLimit));
    return bytes;
}

} // namespace talvorn
