/*
 * Turns the alert rules into JSON and back, and pulls their numbers into the accepted ranges.
 * Decoding runs through two helpers, one for switches and one for whole numbers, which give either
 * the value or a sentence naming the key; the first such sentence ends it. Range correction is a
 * separate step, so a decoded number can lie outside the limits until it is normalized.
 */
#include "TALVORN/statistics/core/StatisticsAlertPreferences.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace talvorn {

// Percentages and degrees move to the nearest limit, but an unlisted duration falls back to 30
// seconds instead of its nearest neighbour: 100 becomes 30, not 120. The switches pass through
// unchanged, and a missing temperature rule stays missing.
StatisticsAlertPreferences StatisticsAlertPreferences::normalized() const {
    StatisticsAlertPreferences result = *this;
    result.cpuPercent = std::clamp<qint64>(cpuPercent, 50, 100);
    result.storagePercent = std::clamp<qint64>(storagePercent, 1, 30);
    if (durationSeconds != 10 && durationSeconds != 30 && durationSeconds != 60 && durationSeconds != 120)
        result.durationSeconds = 30;
    if (result.temperature)
        result.temperature->celsius = std::clamp<qint64>(result.temperature->celsius, 40, 120);
    return result;
}

bool StatisticsAlertPreferences::anyRuleEnabled() const {
    return cpu || memoryPressure || thermal || storage || (temperature && temperature->enabled);
}

QJsonObject StatisticsAlertPreferences::toJson() const {
    QJsonObject object{{QStringLiteral("cpu"), cpu},
                       {QStringLiteral("cpuPercent"), cpuPercent},
                       {QStringLiteral("memoryPressure"), memoryPressure},
                       {QStringLiteral("thermal"), thermal},
                       {QStringLiteral("storage"), storage},
                       {QStringLiteral("storagePercent"), storagePercent},
                       {QStringLiteral("durationSeconds"), durationSeconds},
                       {QStringLiteral("notifications"), notifications}};
    // Leaving the key out keeps "no temperature rule" distinct from a rule that is present but
    // switched off; fromJson reads the absence back as an empty optional.
    if (temperature)
        object.insert(QStringLiteral("temperature"), QJsonObject{{QStringLiteral("enabled"), temperature->enabled},
                                                                 {QStringLiteral("celsius"), temperature->celsius}});
    return object;
}

namespace {

// Strict on type: the number 1 or the string "true" fails just as a missing key does, instead of
// turning into false.
std::expected<bool, QString> flag(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool())
        return std::unexpected(QStringLiteral("The alert setting “%1” is missing or not a yes-or-no value.").arg(QLatin1String(key)));
    return value.toBool();
}

std::expected<qint64, QString> integer(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || number != std::trunc(number) || std::abs(number) > 1e15)
        return std::unexpected(QStringLiteral("The alert setting “%1” is missing or not a whole number.").arg(QLatin1String(key)));
    return qint64(number);
}

} // namespace

std::expected<StatisticsAlertPreferences, QString> StatisticsAlertPreferences::fromJson(const QJsonObject& object) {
    StatisticsAlertPreferences result;
    for (const auto& [key, field] : {std::pair{"cpu", &result.cpu}, std::pair{"memoryPressure", &result.memoryPressure},
                                     std::pair{"thermal", &result.thermal}, std::pair{"storage", &result.storage},
                                     std::pair{"notifications", &result.notifications}}) {
        auto value = flag(object, key);
        if (!value)
            return std::unexpected(value.error());
        *field = *value;
    }
    for (const auto& [key, field] : {std::pair{"cpuPercent", &result.cpuPercent}, std::pair{"storagePercent", &result.storagePercent},
                                     std::pair{"durationSeconds", &result.durationSeconds}}) {
        auto value = integer(object, key);
        if (!value)
            return std::unexpected(value.error());
        *field = *value;
    }
    const QJsonValue temperature = object.value(QStringLiteral("temperature"));
    // An explicit null counts as absent, so it leaves the rule unset instead of failing.
    if (!temperature.isUndefined() && !temperature.isNull()) {
        if (!temperature.isObject())
            return std::unexpected(QStringLiteral("The alert setting “temperature” is not a record."));
        const auto enabled = flag(temperature.toObject(), "enabled");
        const auto celsius = integer(temperature.toObject(), "celsius");
        if (!enabled)
            return std::unexpected(enabled.error());
        if (!celsius)
            return std::unexpected(celsius.error());
        result.temperature = TemperatureAlertPreferences{*enabled, *celsius};
    }
    return result;
}

} // namespace talvorn
