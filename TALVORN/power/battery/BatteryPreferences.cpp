/*
 * Converts the battery settings to and from JSON and reads them from the settings store. Stored
 * bytes pass through decode, which checks their length, parses them and has fromJson read the
 * fields; load then brings the values into range with normalized. storedIsUnreadable runs the same
 * decode, so it agrees with load on which bytes are usable. Neither of them writes to the store.
 */
#include "TALVORN/power/battery/BatteryPreferences.h"

#include "TALVORN/power/battery/BatterySettingsStore.h"
#include "shared/JsonFields.h"

#include <QJsonDocument>
#include <algorithm>
#include <limits>

namespace talvorn {

namespace {

// Reads a whole number and refuses one that an int cannot hold.
std::expected<int, RecordError> requiredInt(const QJsonObject& object, const char* key) {
    auto value = json::requiredInteger(object, QLatin1String(key));
    if (!value)
        return std::unexpected(value.error());
    // The check has to come before the cast: 3,000,000,000 is refused here instead of turning into
    // some other int.
    if (*value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::unexpected(RecordError{QStringLiteral("A battery setting is out of range.")});
    return int(*value);
}

} // namespace

// Works on a copy and leaves this record as it is. A retention that is not offered goes back to 7
// days, so 14 becomes 7 and not the nearest choice, while the numeric levels move to the closer
// bound: a low level of 3 becomes 5 and one of 70 becomes 50. The low and charged ranges meet only
// at 50, so the low level cannot end up above the charged one.
BatteryPreferences BatteryPreferences::normalized() const {
    BatteryPreferences result = *this;
    if (std::find(retentionChoices.begin(), retentionChoices.end(), retentionDays) == retentionChoices.end())
        result.retentionDays = 7;
    result.lowPercentage = std::clamp(lowPercentage, 5, 50);
    result.chargedPercentage = std::clamp(chargedPercentage, 50, 100);
    result.temperatureCelsius = std::clamp(temperatureCelsius, 30, 60);
    return result;
}

QJsonObject BatteryPreferences::toJson() const {
    return QJsonObject{
        {QStringLiteral("recordsHistory"), recordsHistory},
        {QStringLiteral("retentionDays"), retentionDays},
        {QStringLiteral("lowAlert"), lowAlert},
        {QStringLiteral("lowPercentage"), lowPercentage},
        {QStringLiteral("chargedAlert"), chargedAlert},
        {QStringLiteral("chargedPercentage"), chargedPercentage},
        {QStringLiteral("temperatureAlert"), temperatureAlert},
        {QStringLiteral("temperatureCelsius"), temperatureCelsius},
        {QStringLiteral("notifications"), notifications},
        {QStringLiteral("showInMenuBar"), showInMenuBar},
    };
}

// Checks only that the fields are there and have the right type. A retention of 14 days comes back
// unchanged, so a caller that needs allowed values has to call normalized as load does.
std::expected<BatteryPreferences, RecordError> BatteryPreferences::fromJson(const QJsonObject& object) {
    BatteryPreferences p;
    TALVORN_JSON_FIELD(records, json::requiredBool(object, QStringLiteral("recordsHistory")));
    TALVORN_JSON_FIELD(retention, requiredInt(object, "retentionDays"));
    TALVORN_JSON_FIELD(low, json::requiredBool(object, QStringLiteral("lowAlert")));
    TALVORN_JSON_FIELD(lowLevel, requiredInt(object, "lowPercentage"));
    TALVORN_JSON_FIELD(charged, json::requiredBool(object, QStringLiteral("chargedAlert")));
    TALVORN_JSON_FIELD(chargedLevel, requiredInt(object, "chargedPercentage"));
    TALVORN_JSON_FIELD(temperature, json::requiredBool(object, QStringLiteral("temperatureAlert")));
    TALVORN_JSON_FIELD(degrees, requiredInt(object, "temperatureCelsius"));
    TALVORN_JSON_FIELD(notify, json::requiredBool(object, QStringLiteral("notifications")));
    TALVORN_JSON_FIELD(menuBar, json::requiredBool(object, QStringLiteral("showInMenuBar")));
    p.recordsHistory = records;
    p.retentionDays = retention;
    p.lowAlert = low;
    p.lowPercentage = lowLevel;
    p.chargedAlert = charged;
    p.chargedPercentage = chargedLevel;
    p.temperatureAlert = temperature;
    p.temperatureCelsius = degrees;
    p.notifications = notify;
    p.showInMenuBar = menuBar;
    return p;
}

std::expected<BatteryPreferences, RecordError> BatteryPreferences::decode(const QByteArray& bytes) {
    // The length is checked before parsing, so oversized input costs no parsing. Exactly 4096
    // bytes still pass.
    if (bytes.size() > storedByteLimit)
        return std::unexpected(RecordError{QStringLiteral("The battery settings are too long.")});
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    return fromJson(*object);
}

BatteryPreferences BatteryPreferences::load(const BatterySettingsStore& settings) {
    const auto bytes = settings.batteryData(settingsSuffix);
    if (!bytes)
        return BatteryPreferences{};
    auto decoded = decode(*bytes);
    return decoded ? decoded->normalized() : BatteryPreferences{};
}

bool BatteryPreferences::storedIsUnreadable(const BatterySettingsStore& settings) {
    const auto bytes = settings.batteryData(settingsSuffix);
    // Nothing stored gives false. So does a record that decodes with values out of range, because
    // load can still use it after normalising.
    return bytes && !decode(*bytes);
}

} // namespace talvorn
