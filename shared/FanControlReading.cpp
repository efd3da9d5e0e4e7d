/*
 * Converts one fan reading to and from a JSON object with six required keys. It compares no values
 * with each other, so a minimum above the maximum passes through as read.
 */
#include "shared/FanControlReading.h"

#include "shared/JsonFields.h"

namespace talvorn {

QJsonObject FanControlReading::toJson() const {
    return {{QStringLiteral("id"), id},           {QStringLiteral("minimum"), minimum},
            {QStringLiteral("maximum"), maximum}, {QStringLiteral("mode"), mode},
            {QStringLiteral("target"), target},   {QStringLiteral("actual"), actual}};
}

std::expected<FanControlReading, RecordError> FanControlReading::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredInteger(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(minimum, json::requiredDouble(object, QStringLiteral("minimum")));
    TALVORN_JSON_FIELD(maximum, json::requiredDouble(object, QStringLiteral("maximum")));
    TALVORN_JSON_FIELD(mode, json::requiredDouble(object, QStringLiteral("mode")));
    TALVORN_JSON_FIELD(target, json::requiredDouble(object, QStringLiteral("target")));
    TALVORN_JSON_FIELD(actual, json::requiredDouble(object, QStringLiteral("actual")));
    // The values are matched to the fields by position. Five of them are doubles, so swapping two
    // here or in the struct would still compile.
    return FanControlReading{id, minimum, maximum, mode, target, actual};
}

} // namespace talvorn
