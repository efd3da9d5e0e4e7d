#pragma once

#include "shared/RecordError.h"

#include <QJsonObject>
#include <expected>

namespace talvorn {

// One temperature available to the fan rules, under its four-character sensor id.
struct FanSensorReading {
    QString id;
    double celsius = 0;

    friend bool operator==(const FanSensorReading&, const FanSensorReading&) = default;

    QJsonObject toJson() const;
    static std::expected<FanSensorReading, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
