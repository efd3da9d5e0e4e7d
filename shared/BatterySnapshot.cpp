/*
 * Holds the rules for showing a battery snapshot as one line of status and for storing it as JSON.
 * Unknown values stay empty optionals throughout: toJson leaves their keys out, and fromJson takes
 * a missing key back as empty. The two methods share their key names only by spelling, so a field
 * that is added or renamed must change in both.
 */
#include "shared/BatterySnapshot.h"

#include "shared/JsonFields.h"

#include <limits>

namespace talvorn {

namespace {

// Tests the optional and not the number, so a known 0 is written while an unknown value leaves no
// key.
void putInt(QJsonObject& object, const char* key, const std::optional<int>& value) {
    if (value)
        object.insert(QLatin1String(key), *value);
}
void putBool(QJsonObject& object, const char* key, const std::optional<bool>& value) {
    // True for a known false as well; testing *value here would lose the difference between "no"
    // and "unknown".
    if (value)
        object.insert(QLatin1String(key), *value);
}
void putText(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value)
        object.insert(QLatin1String(key), *value);
}

// The result has two layers: the outer one carries an error, the inner one is empty when the
// object has no value for the key. Callers can so tell a bad record from an incomplete one.
std::expected<std::optional<int>, RecordError> readInt(const QJsonObject& object, const char* key) {
    auto value = json::optionalInteger(object, QLatin1String(key));
    if (!value)
        return std::unexpected(value.error());
    if (!*value)
        return std::optional<int>{};
    // Checked before the narrowing cast, so 3000000000 is reported as an error and does not wrap
    // to a negative number.
    if (**value < std::numeric_limits<int>::min() || **value > std::numeric_limits<int>::max())
        return std::unexpected(RecordError{QStringLiteral("A battery value is out of range.")});
    return std::optional<int>{int(**value)};
}

} // namespace

// The order of the tests matters, as each one relies on what those before it ruled out. Only the
// general fields are consulted; the hardware ones have no influence on the text.
QString BatterySnapshot::statusText() const {
    // An empty optional does not equal false, so unknown presence goes on to the next tests and
    // only a definite "no" ends here.
    if (isPresent == false)
        return QStringLiteral("No battery detected");
    if (!isCharging)
        return QStringLiteral("Battery status unavailable");
    // Charging wins over everything below, whatever the power source or the current says.
    if (*isCharging)
        return QStringLiteral("Charging");
    // From here on the battery is known not to be charging, and without knowledge of the power
    // source nothing more precise can be said.
    if (!isExternalPower)
        return QStringLiteral("Not charging");
    if (!*isExternalPower)
        return QStringLiteral("On battery");
    // A negative current counts as draining the battery. Readings down to -50 are let through as
    // too small to matter, so -50 falls through and -51 matches. This comes before the test for
    // 100 percent, so a full battery at -200 is reported as running on battery.
    if (currentMilliamps && *currentMilliamps < -50)
        return QStringLiteral("Plugged in, running on battery");
    // An unknown percentage does not equal 100 and ends at the last, more general text.
    if (percentage == 100)
        return QStringLiteral("Fully charged");
    return QStringLiteral("Connected, not charging");
}

QJsonObject BatterySnapshot::toJson() const {
    QJsonObject object;
    putInt(object, "percentage", percentage);
    putBool(object, "isCharging", isCharging);
    putBool(object, "isPresent", isPresent);
    putBool(object, "isExternalPower", isExternalPower);
    putText(object, "sourceName", sourceName);
    // Written unconditionally, because fromJson requires this key.
    object.insert(QStringLiteral("capturedAt"), json::referenceSeconds(capturedAt));
    putInt(object, "minutesRemaining", minutesRemaining);
    putInt(object, "voltageMillivolts", voltageMillivolts);
    putInt(object, "currentMilliamps", currentMilliamps);
    putInt(object, "temperatureCelsius", temperatureCelsius);
    putText(object, "health", health);
    putInt(object, "cycles", cycles);
    putInt(object, "designCapacity", designCapacity);
    putInt(object, "fullChargeCapacity", fullChargeCapacity);
    putInt(object, "remainingCapacity", remainingCapacity);
    putInt(object, "adapterRatedWatts", adapterRatedWatts);
    putText(object, "capacitySource", capacitySource);
    if (hardwareUpdatedAt)
        object.insert(QStringLiteral("hardwareUpdatedAt"), json::referenceSeconds(*hardwareUpdatedAt));
    putBool(object, "hardwareIsCharging", hardwareIsCharging);
    putBool(object, "adapterPhysicallyConnected", adapterPhysicallyConnected);
    putBool(object, "hardwareFullyCharged", hardwareFullyCharged);
    return object;
}

// The one return written out below is the success, so a field reader's error has to leave through
// TALVORN_JSON_FIELD. The snapshot is built in a local, and a caller never sees a half-filled one.
std::expected<BatterySnapshot, RecordError> BatterySnapshot::fromJson(const QJsonObject& object) {
    BatterySnapshot s;
    TALVORN_JSON_FIELD(capturedAt, json::requiredDate(object, QStringLiteral("capturedAt")));
    s.capturedAt = capturedAt;
    TALVORN_JSON_FIELD(percentage, readInt(object, "percentage"));
    s.percentage = percentage;
    TALVORN_JSON_FIELD(isCharging, json::optionalBool(object, QStringLiteral("isCharging")));
    s.isCharging = isCharging;
    TALVORN_JSON_FIELD(isPresent, json::optionalBool(object, QStringLiteral("isPresent")));
    s.isPresent = isPresent;
    TALVORN_JSON_FIELD(external, json::optionalBool(object, QStringLiteral("isExternalPower")));
    s.isExternalPower = external;
    TALVORN_JSON_FIELD(sourceName, json::optionalString(object, QStringLiteral("sourceName")));
    s.sourceName = sourceName;
    TALVORN_JSON_FIELD(minutes, readInt(object, "minutesRemaining"));
    s.minutesRemaining = minutes;
    TALVORN_JSON_FIELD(voltage, readInt(object, "voltageMillivolts"));
    s.voltageMillivolts = voltage;
    TALVORN_JSON_FIELD(current, readInt(object, "currentMilliamps"));
    s.currentMilliamps = current;
    TALVORN_JSON_FIELD(temperature, readInt(object, "temperatureCelsius"));
    s.temperatureCelsius = temperature;
    TALVORN_JSON_FIELD(health, json::optionalString(object, QStringLiteral("health")));
    s.health = health;
    TALVORN_JSON_FIELD(cycles, readInt(object, "cycles"));
    s.cycles = cycles;
    TALVORN_JSON_FIELD(design, readInt(object, "designCapacity"));
    s.designCapacity = design;
    TALVORN_JSON_FIELD(full, readInt(object, "fullChargeCapacity"));
    s.fullChargeCapacity = full;
    TALVORN_JSON_FIELD(remaining, readInt(object, "remainingCapacity"));
    s.remainingCapacity = remaining;
    TALVORN_JSON_FIELD(watts, readInt(object, "adapterRatedWatts"));
    s.adapterRatedWatts = watts;
    TALVORN_JSON_FIELD(source, json::optionalString(object, QStringLiteral("capacitySource")));
    s.capacitySource = source;
    TALVORN_JSON_FIELD(updated, json::optionalDate(object, QStringLiteral("hardwareUpdatedAt")));
    s.hardwareUpdatedAt = updated;
    TALVORN_JSON_FIELD(hwCharging, json::optionalBool(object, QStringLiteral("hardwareIsCharging")));
    s.hardwareIsCharging = hwCharging;
    TALVORN_JSON_FIELD(adapter, json::optionalBool(object, QStringLiteral("adapterPhysicallyConnected")));
    s.adapterPhysicallyConnected = adapter;
    TALVORN_JSON_FIELD(fully, json::optionalBool(object, QStringLiteral("hardwareFullyCharged")));
    s.hardwareFullyCharged = fully;
    return s;
}

} // namespace talvorn
