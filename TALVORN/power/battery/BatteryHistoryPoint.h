#pragma once

#include "shared/BatterySnapshot.h"

#include <QUuid>

namespace talvorn {

// One recorded reading and the observation segment it belongs to; a chart never draws a line across
// two segments.
struct BatteryHistoryPoint {
    BatterySnapshot sample;
    QUuid segment;

    friend bool operator==(const BatteryHistoryPoint&, const BatteryHistoryPoint&) = default;

    // Every present field of the sample within the bounds a real battery can report.
    bool isPlausible() const;

    QJsonObject toJson() const;
    static std::expected<BatteryHistoryPoint, RecordError> fromJson(const QJsonObject& object);
};

} // namespace talvorn
