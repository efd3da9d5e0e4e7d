/*
 * Checks one named profile and converts it to and from JSON, leaving the thresholds to
 * ChargeProfile. fromJson passes on the first error it meets and does not call isValid, so the
 * caller has to.
 */
#include "TALVORN/power/charge/NamedChargeProfile.h"

#include "TALVORN/power/charge/ChargeText.h"
#include "shared/JsonFields.h"

namespace talvorn {

bool NamedChargeProfile::isValid() const {
    // One grapheme cluster can hold many code points, so the character limit alone does not bound
    // the size. Eighty four-byte characters reach exactly 320 bytes.
    return ChargeText::isAcceptableName(name, 80) && name.toUtf8().size() <= 320 && configuration.isAcceptable();
}

QJsonObject NamedChargeProfile::toJson() const {
    return {{QStringLiteral("id"), json::uuidText(id)},
            {QStringLiteral("name"), name},
            {QStringLiteral("configuration"), configuration.toJson()}};
}

std::expected<NamedChargeProfile, RecordError> NamedChargeProfile::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(name, json::requiredString(object, QStringLiteral("name")));
    const QJsonValue configuration = object.value(QStringLiteral("configuration"));
    if (!configuration.isObject())
        return std::unexpected(RecordError{QStringLiteral("A charging profile has no thresholds.")});
    auto thresholds = ChargeProfile::fromJson(configuration.toObject());
    if (!thresholds)
        return std::unexpected(thresholds.error());
    return NamedChargeProfile{id, name, *thresholds};
}

} // namespace talvorn
