/*
 * Checks a recorded battery reading against fixed limits and turns it, with its segment, into JSON
 * and back. Parsing and checking are separate steps: fromJson doesn't call isPlausible, so code
 * that needs the limits has to ask for them itself.
 */
#include "TALVORN/power/battery/BatteryHistoryPoint.h"

#include "shared/JsonFields.h"

#include <cmath>

namespace talvorn {

namespace {

// A missing field passes, and both bounds count as inside: 0 and 100 are valid percentages, 101
// isn't.
bool within(const std::optional<int>& value, int low, int high) { return !value || (*value >= low && *value <= high); }
// The limit counts UTF-8 bytes, not characters, so 128 two-byte letters just fit.
bool shortText(const std::optional<QString>& text) { return !text || text->toUtf8().size() <= 256; }

} // namespace

bool BatteryHistoryPoint::isPlausible() const {
    const BatterySnapshot& s = sample;
    if (!s.capturedAt.isValid() || !std::isfinite(double(s.capturedAt.toMSecsSinceEpoch())))
        return false;
    return within(s.percentage, 0, 100) && within(s.cycles, 0, 100000) && within(s.designCapacity, 1, 100000) &&
           within(s.fullChargeCapacity, 1, 100000) && within(s.remainingCapacity, 0, 100000) &&
           within(s.temperatureCelsius, -20, 120) && within(s.currentMilliamps, -100000, 100000) &&
           within(s.voltageMillivolts, 1, 100000) && within(s.minutesRemaining, 1, 10080) &&
           within(s.adapterRatedWatts, 1, 1000) && shortText(s.sourceName) && shortText(s.health) &&
           shortText(s.capacitySource);
}

QJsonObject BatteryHistoryPoint::toJson() const {
    return QJsonObject{{QStringLiteral("sample"), sample.toJson()}, {QStringLiteral("segment"), json::uuidText(segment)}};
}

std::expected<BatteryHistoryPoint, RecordError> BatteryHistoryPoint::fromJson(const QJsonObject& object) {
    const QJsonValue sampleValue = object.value(QStringLiteral("sample"));
    if (!sampleValue.isObject())
        return std::unexpected(RecordError{QStringLiteral("A battery history point has no reading.")});
    auto sample = BatterySnapshot::fromJson(sampleValue.toObject());
    // An error found in the reading is passed on unchanged, and the segment is then not looked at.
    if (!sample)
        return std::unexpected(sample.error());
    TALVORN_JSON_FIELD(segment, json::requiredUuid(object, QStringLiteral("segment")));
    return BatteryHistoryPoint{std::move(*sample), segment};
}

} // namespace talvorn
