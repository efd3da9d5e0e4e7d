/*
 * Converts a curve point to and from JSON, requiring both numbers; their ranges are left to
 * FanControlRule::validationMessage, which is given the fan's limits.
 */
#include "shared/FanCurvePoint.h"

#include "shared/JsonFields.h"

namespace talvorn {

QJsonObject FanCurvePoint::toJson() const {
    return {{QStringLiteral("celsius"), celsius}, {QStringLiteral("rpm"), rpm}};
}

std::expected<FanCurvePoint, RecordError> FanCurvePoint::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(celsius, json::requiredDouble(object, QStringLiteral("celsius")));
    TALVORN_JSON_FIELD(rpm, json::requiredDouble(object, QStringLiteral("rpm")));
    return FanCurvePoint{celsius, rpm};
}

} // namespace talvorn
