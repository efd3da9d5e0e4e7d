#pragma once

#include <QJsonObject>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// The sensor temperature rule.
struct TemperatureAlertPreferences {
    bool enabled = false;
    qint64 celsius = 90;

    friend bool operator==(const TemperatureAlertPreferences&, const TemperatureAlertPreferences&) = default;
};

// The statistics alert rules, stored as the `alerts` member of the statistics options. Every key but
// "temperature" is required when decoding; decoding does not clamp, `normalized` does.
struct StatisticsAlertPreferences {
    bool cpu = false;
    qint64 cpuPercent = 90;
    bool memoryPressure = false;
    bool thermal = false;
    bool storage = false;
    qint64 storagePercent = 10;
    qint64 durationSeconds = 30;
    bool notifications = false;
    std::optional<TemperatureAlertPreferences> temperature;

    friend bool operator==(const StatisticsAlertPreferences&, const StatisticsAlertPreferences&) = default;

    StatisticsAlertPreferences normalized() const;
    // Whether any rule is switched on (notifications alone are no rule).
    bool anyRuleEnabled() const;

    QJsonObject toJson() const;
    // Fails with a sentence naming the first missing or mistyped key.
    static std::expected<StatisticsAlertPreferences, QString> fromJson(const QJsonObject& object);
};

} // namespace talvorn
