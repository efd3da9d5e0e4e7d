/*
 * Turns a profile's portable form into JSON, reads it back, and gives it a one-line summary.
 * toJson and fromJson share the same six keys, so a key changed on one side must change on the
 * other. Reading checks that each field is there and of the right kind, but not that the values
 * make sense together; that is isValid, which a caller runs separately.
 */
#include "TALVORN/automation/profiles/PortableProfile.h"

#include "TALVORN/vocabulary/PortableValueChecks.h"

#include <QStringList>

namespace talvorn {

bool PortableProfile::isValid() const {
    return maximumMinutes >= 1 && maximumMinutes <= longestMinutes && (usesOutput || usesInput || keepAwake);
}

QString PortableProfile::summary() const {
    QStringList parts{QString::number(maximumMinutes) + QStringLiteral(" min")};
    if (usesOutput)
        parts.push_back(QStringLiteral("Output"));
    if (usesInput)
        parts.push_back(QStringLiteral("Input"));
    // The display flag shows only through keepAwake: with 30 minutes, input and keepDisplayAwake
    // set but keepAwake off, the line is "30 min · Input".
    if (keepAwake)
        parts.push_back(keepDisplayAwake ? QStringLiteral("Keep Awake with Display") : QStringLiteral("Keep Awake"));
    return parts.join(QStringLiteral(" \u00b7 "));
}

QJsonObject PortableProfile::toJson() const {
    return {{QStringLiteral("id"), id.toString(QUuid::WithoutBraces).toUpper()},
            {QStringLiteral("maximumMinutes"), double(maximumMinutes)},
            {QStringLiteral("usesOutput"), usesOutput},
            {QStringLiteral("usesInput"), usesInput},
            {QStringLiteral("keepAwake"), keepAwake},
            {QStringLiteral("keepDisplayAwake"), keepDisplayAwake}};
}

std::expected<PortableProfile, ConfigurationTransferError> PortableProfile::fromJson(const QJsonValue& value) {
    // toObject gives an empty object for any other kind of value, so these lookups can run before
    // the isObject check, which still comes first among the error returns.
    const QJsonObject object = value.toObject();
    const auto id = portable::uuidField(object, QStringLiteral("id"));
    const auto minutes = portable::integerFromJson(object.value(QStringLiteral("maximumMinutes")));
    const QJsonValue output = object.value(QStringLiteral("usesOutput"));
    const QJsonValue input = object.value(QStringLiteral("usesInput"));
    const QJsonValue awake = object.value(QStringLiteral("keepAwake"));
    const QJsonValue display = object.value(QStringLiteral("keepDisplayAwake"));
    if (!value.isObject())
        return std::unexpected(ConfigurationTransferError::undecodable());
    using portable::unreadableField;
    // With several bad fields, the first in this order is the one reported.
    if (!id)
        return unreadableField("id");
    if (!minutes)
        return unreadableField("maximumMinutes");
    if (!output.isBool())
        return unreadableField("usesOutput");
    if (!input.isBool())
        return unreadableField("usesInput");
    if (!awake.isBool())
        return unreadableField("keepAwake");
    if (!display.isBool())
        return unreadableField("keepDisplayAwake");
    return PortableProfile{*id, *minutes, output.toBool(), input.toBool(), awake.toBool(), display.toBool()};
}

} // namespace talvorn
