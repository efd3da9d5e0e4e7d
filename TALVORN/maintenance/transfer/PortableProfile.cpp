/*
 * Holds the checks, the display line and the JSON form of a portable profile. Decoding tests that
 * each field is there and has the right type, while the rules on values are in isValid. A profile
 * that has been read therefore still needs isValid before its values can be relied on: 0 minutes
 * decodes but is not valid.
 */
#include "TALVORN/maintenance/transfer/PortableProfile.h"

#include "TALVORN/maintenance/transfer/ConfigurationRecordFields.h"
#include "TALVORN/vocabulary/PortableValueChecks.h"

#include <QStringList>

namespace talvorn {

bool PortableProfile::isValid() const {
    // At least one effect is required. keepDisplayAwake does not count as one, because it only
    // refines keepAwake.
    return maximumMinutes >= 1 && maximumMinutes <= longestMinutes && (usesOutput || usesInput || keepAwake);
}

// With 90 minutes, output, and both awake flags set, this gives "90 min · Output · Keep Awake with
// Display". If keepAwake is off, keepDisplayAwake is not shown.
QString PortableProfile::summary() const {
    QStringList parts{QString::number(maximumMinutes) + QStringLiteral(" min")};
    if (usesOutput)
        parts.push_back(QStringLiteral("Output"));
    if (usesInput)
        parts.push_back(QStringLiteral("Input"));
    if (keepAwake)
        parts.push_back(keepDisplayAwake ? QStringLiteral("Keep Awake with Display") : QStringLiteral("Keep Awake"));
    return parts.join(QStringLiteral(" \u00b7 "));
}

QJsonObject PortableProfile::toJson() const {
    return {{QStringLiteral("id"), configurationfields::uuidText(id)},
            {QStringLiteral("maximumMinutes"), double(maximumMinutes)},
            {QStringLiteral("usesOutput"), usesOutput},
            {QStringLiteral("usesInput"), usesInput},
            {QStringLiteral("keepAwake"), keepAwake},
            {QStringLiteral("keepDisplayAwake"), keepDisplayAwake}};
}

std::expected<PortableProfile, ConfigurationTransferError> PortableProfile::fromJson(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    const auto id = portable::uuidField(object, QStringLiteral("id"));
    const auto minutes = configurationfields::integerFromJson(object.value(QStringLiteral("maximumMinutes")));
    const QJsonValue output = object.value(QStringLiteral("usesOutput"));
    const QJsonValue input = object.value(QStringLiteral("usesInput"));
    const QJsonValue awake = object.value(QStringLiteral("keepAwake"));
    const QJsonValue display = object.value(QStringLiteral("keepDisplayAwake"));
    // This test comes before the field tests so that a value that is no object is reported as
    // undecodable, not as a profile with an unreadable id.
    if (!value.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    const auto bad = [](const char* field) {
        return std::unexpected(ConfigurationTransferError::unreadableField(QString::fromLatin1(field)));
    };
    if (!id)
        return bad("id");
    if (!minutes)
        return bad("maximumMinutes");
    if (!output.isBool())
        return bad("usesOutput");
    if (!input.isBool())
        return bad("usesInput");
    if (!awake.isBool())
        return bad("keepAwake");
    if (!display.isBool())
        return bad("keepDisplayAwake");
    // The initializers go by position, and four of them are Booleans in a row, so a swapped pair
    // would still compile.
    return PortableProfile{*id, *minutes, output.toBool(), input.toBool(), awake.toBool(), display.toBool()};
}

} // namespace talvorn
