#pragma once

#include "shared/RecordError.h"

#include <QByteArray>
#include <QJsonObject>
#include <array>
#include <expected>

namespace talvorn {

class BatterySettingsStore;

// The battery module's settings, stored as one JSON record under "talvorn.battery.preferences".
struct BatteryPreferences {
    static constexpr std::array<int, 3> retentionChoices{1, 7, 30};
    static constexpr qsizetype storedByteLimit = 4096;
    static inline const QString settingsSuffix = QStringLiteral("preferences");

    bool recordsHistory = false;
    int retentionDays = 7;
    bool lowAlert = false;
    int lowPercentage = 20;
    bool chargedAlert = false;
    int chargedPercentage = 80;
    bool temperatureAlert = false;
    int temperatureCelsius = 40;
    bool notifications = false;
    bool showInMenuBar = false;

    friend bool operator==(const BatteryPreferences&, const BatteryPreferences&) = default;

    // Every field within its allowed values; a record is valid when this leaves it unchanged.
    BatteryPreferences normalized() const;

    // All ten keys, always.
    QJsonObject toJson() const;
    // Every key is required; a missing, null or mistyped one refuses the whole record.
    static std::expected<BatteryPreferences, RecordError> fromJson(const QJsonObject& object);
    static std::expected<BatteryPreferences, RecordError> decode(const QByteArray& bytes);

    // The stored record, normalised; the defaults when nothing usable is stored. Never changes what is
    // stored.
    static BatteryPreferences load(const BatterySettingsStore& settings);
    // Whether stored bytes exist that `load` cannot use: they must be kept before a write replaces them.
    static bool storedIsUnreadable(const BatterySettingsStore& settings);
};

} // namespace talvorn
