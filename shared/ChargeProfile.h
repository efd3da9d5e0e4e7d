#pragma once

#include "shared/RecordError.h"

#include <QJsonObject>
#include <expected>

namespace talvorn {

// The thresholds that travel to Quorvel: charge up to `limit`, resume below `resumeBelow`, hold at
// `maximumTemperature` degrees Celsius. All three keys are required when read; no defaults.
struct ChargeProfile {
    int limit = 60;
    int resumeBelow = 55;
    int maximumTemperature = 40;

    friend bool operator==(const ChargeProfile&, const ChargeProfile&) = default;

    // 20 ≤ limit ≤ 100, 10 ≤ resumeBelow < limit, 30 ≤ maximumTemperature ≤ 50.
    bool isAcceptable() const;

    QJsonObject toJson() const;
    static std::expected<ChargeProfile, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
