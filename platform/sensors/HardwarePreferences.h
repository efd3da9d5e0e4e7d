#pragma once

#include <QJsonObject>
#include <QString>
#include <expected>

namespace talvorn::platform {

// The user's hardware settings, stored as the `hardware` member of the statistics options. Every one of
// the seven keys is required when decoding.
struct HardwarePreferences {
    bool sensors = true;
    bool smart = false;
    bool fahrenheit = false;
    bool showGPUInMenuBar = false;
    bool showSensorInMenuBar = false;
    bool compactMenu = false;
    QString sensorID;

    friend bool operator==(const HardwarePreferences&, const HardwarePreferences&) = default;

    // The same preferences with `sensorID` cleared unless it is four printable ASCII bytes.
    HardwarePreferences normalized() const;

    QJsonObject toJson() const;
    // Fails with a sentence naming the first missing or mistyped key.
    static std::expected<HardwarePreferences, QString> fromJson(const QJsonObject& object);
};

} // namespace talvorn::platform
