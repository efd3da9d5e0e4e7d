/*
 * Checks a charge profile's thresholds and converts them to and from JSON. Decoding only makes
 * sure that each number fits an int; it does not call isAcceptable, so a limit of 500 decodes and
 * the caller has to check the profile separately.
 */
#include "shared/ChargeProfile.h"

#include "shared/JsonFields.h"

#include <limits>

namespace talvorn {

bool ChargeProfile::isAcceptable() const {
    return limit >= 20 && limit <= 100 && resumeBelow >= 10 && resumeBelow < limit && maximumTemperature >= 30 &&
           maximumTemperature <= 50;
}

QJsonObject ChargeProfile::toJson() const {
    return {{QStringLiteral("limit"), limit},
            {QStringLiteral("resumeBelow"), resumeBelow},
            {QStringLiteral("maximumTemperature"), maximumTemperature}};
}

std::expected<ChargeProfile, RecordError> ChargeProfile::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(limit, json::requiredInteger(object, QStringLiteral("limit")));
    TALVORN_JSON_FIELD(resumeBelow, json::requiredInteger(object, QStringLiteral("resumeBelow")));
    TALVORN_JSON_FIELD(maximum, json::requiredInteger(object, QStringLiteral("maximumTemperature")));
    // Compared as 64-bit values before the cast, since 4294967356 would otherwise wrap to a
    // plausible limit of 60.
    constexpr qint64 low = std::numeric_limits<int>::min();
    constexpr qint64 high = std::numeric_limits<int>::max();
    for (const qint64 value : {limit, resumeBelow, maximum})
        if (value < low || value > high)
            return std::unexpected(RecordError{QStringLiteral("A charge profile value is out of range.")});
    return ChargeProfile{int(limit), int(resumeBelow), int(maximum)};
}

} // namespace talvorn
