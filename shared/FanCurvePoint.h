#pragma once

#include "shared/RecordError.h"

#include <QJsonObject>
#include <expected>

namespace talvorn {

// One point of a fan curve: at `celsius` degrees the fan runs at `rpm`.
struct FanCurvePoint {
    double celsius = 0;
    double rpm = 0;

    friend bool operator==(const FanCurvePoint&, const FanCurvePoint&) = default;

    QJsonObject toJson() const;
    static std::expected<FanCurvePoint, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
