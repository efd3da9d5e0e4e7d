#pragma once

#include "shared/RecordError.h"

#include <QDateTime>
#include <QJsonObject>
#include <expected>
#include <optional>

namespace talvorn {

// One reading of the internal battery and the power adapter. Every field but `capturedAt` may be absent;
// the power-source flags (isCharging, isPresent, isExternalPower) and the battery controller's flags
// (hardwareIsCharging, adapterPhysicallyConnected, hardwareFullyCharged) are kept apart.
struct BatterySnapshot {
    std::optional<int> percentage;
    std::optional<bool> isCharging;
    std::optional<bool> isPresent;
    std::optional<bool> isExternalPower;
    std::optional<QString> sourceName;
    QDateTime capturedAt;
    std::optional<int> minutesRemaining;
    std::optional<int> voltageMillivolts;
    std::optional<int> currentMilliamps;
    std::optional<int> temperatureCelsius;
    std::optional<QString> health;
    std::optional<int> cycles;
    std::optional<int> designCapacity;
    std::optional<int> fullChargeCapacity;
    std::optional<int> remainingCapacity;
    std::optional<int> adapterRatedWatts;
    std::optional<QString> capacitySource;
    std::optional<QDateTime> hardwareUpdatedAt;
    std::optional<bool> hardwareIsCharging;
    std::optional<bool> adapterPhysicallyConnected;
    std::optional<bool> hardwareFullyCharged;

    friend bool operator==(const BatterySnapshot&, const BatterySnapshot&) = default;

    // A short text for the state of the battery.
    QString statusText() const;

    // Absent fields are left out; dates are seconds since 2001-01-01 UTC.
    QJsonObject toJson() const;
    static std::expected<BatterySnapshot, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
