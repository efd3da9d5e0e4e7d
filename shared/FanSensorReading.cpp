/*
 * Converts one sensor reading to a two-field JSON object and back; both fields are required, and a
 * missing or wrongly typed one fails the whole reading.
 */
#include "shared/FanSensorReading.h"

#include "shared/JsonFields.h"

namespace talvorn {

QJsonObject FanSensorReading::toJson() const {
    return {{QStringLiteral("id"), id}, {QStringLiteral("celsius"), celsius}};
}

std::expected<FanSensorReading, RecordError> FanSensorReading::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredString(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(celsius, json::requiredDouble(object, QStringLiteral("celsius")));
    return FanSensorReading{id, celsius};
}

} // namespace talvorn
