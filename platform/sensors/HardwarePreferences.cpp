/*
 * Converts the hardware settings to and from JSON and cleans the sensor id. Decoding checks types
 * only and stops at the first bad key. It does not call normalized(), so a decoded id of any
 * length is kept until a caller normalizes the result.
 */
#include "platform/sensors/HardwarePreferences.h"

#include "shared/PrintableASCII.h"

namespace talvorn::platform {

HardwarePreferences HardwarePreferences::normalized() const {
    HardwarePreferences result = *this;
    // The size is counted in UTF-8 bytes, not characters: "é12" has three characters but four
    // bytes, so the ASCII test is needed as well. An empty id is left as it is.
    if (!sensorID.isEmpty() && (sensorID.toUtf8().size() != 4 || containsNonPrintableASCII(sensorID)))
        result.sensorID.clear();
    return result;
}

QJsonObject HardwarePreferences::toJson() const {
    return {{QStringLiteral("sensors"), sensors},
            {QStringLiteral("smart"), smart},
            {QStringLiteral("fahrenheit"), fahrenheit},
            {QStringLiteral("showGPUInMenuBar"), showGPUInMenuBar},
            {QStringLiteral("showSensorInMenuBar"), showSensorInMenuBar},
            {QStringLiteral("compactMenu"), compactMenu},
            {QStringLiteral("sensorID"), sensorID}};
}

std::expected<HardwarePreferences, QString> HardwarePreferences::fromJson(const QJsonObject& object) {
    HardwarePreferences result;
    // Pairs each key with the field it fills, so one loop checks and stores all the flags. The
    // keys must match those written by toJson().
    const std::pair<const char*, bool*> flags[] = {
        {"sensors", &result.sensors},           {"smart", &result.smart},
        {"fahrenheit", &result.fahrenheit},     {"showGPUInMenuBar", &result.showGPUInMenuBar},
        {"showSensorInMenuBar", &result.showSensorInMenuBar}, {"compactMenu", &result.compactMenu}};
    for (const auto& [key, field] : flags) {
        const QJsonValue value = object.value(QLatin1String(key));
        // An absent key yields an undefined value, which is not a bool either, so one test covers
        // both cases. Numbers such as 0 and 1 are refused too.
        if (!value.isBool())
            return std::unexpected(QStringLiteral("The hardware setting “%1” is missing or not a yes-or-no value.")
                                       .arg(QLatin1String(key)));
        *field = value.toBool();
    }
    const QJsonValue sensor = object.value(QStringLiteral("sensorID"));
    if (!sensor.isString())
        return std::unexpected(QStringLiteral("The hardware setting “sensorID” is missing or not a text."));
    result.sensorID = sensor.toString();
    return result;
}

} // namespace talvorn::platform
