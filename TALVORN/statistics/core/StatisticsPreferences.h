#pragma once

#include "TALVORN/statistics/core/StatisticsAlertPreferences.h"
#include "platform/sensors/HardwarePreferences.h"

#include <QJsonObject>
#include <QStringList>
#include <expected>
#include <optional>

namespace talvorn {

// The advanced statistics options.
struct StatisticsOptions {
    // The dashboard sections shown, by raw value ("cpu", "memory", "network", "disk", "storage", "power",
    // "hardware").
    QStringList sections{QStringLiteral("cpu"),     QStringLiteral("memory"), QStringLiteral("network"),
                         QStringLiteral("disk"),    QStringLiteral("storage"), QStringLiteral("power"),
                         QStringLiteral("hardware")};
    QString units = QStringLiteral("binary");
    bool networkBits = false;
    bool showNetworkInMenuBar = false;
    bool showDiskInMenuBar = false;
    bool showStorageInMenuBar = false;
    bool showPowerInMenuBar = false;
    bool showThermalInMenuBar = false;
    StatisticsAlertPreferences alerts;
    qint64 archiveDays = 7;
    bool recordsHistory = false;
    std::optional<bool> recentHistoryEnabled;
    std::optional<platform::HardwarePreferences> hardware;

    friend bool operator==(const StatisticsOptions&, const StatisticsOptions&) = default;

    StatisticsOptions normalized() const;
    // The normalised stored hardware preferences, or the defaults when none are stored.
    platform::HardwarePreferences effectiveHardware() const;

    QJsonObject toJson() const;
    static std::expected<StatisticsOptions, QString> fromJson(const QJsonObject& object);
};

// The user's statistics settings, stored under "talvorn.statisticsPreferences".
struct StatisticsPreferences {
    qint64 intervalSeconds = 2;
    qint64 historyMinutes = 5;
    bool slowOnBattery = true;
    bool showCPUInMenuBar = false;
    bool showMemoryInMenuBar = false;
    QString networkInterface;
    std::optional<StatisticsOptions> advanced;

    friend bool operator==(const StatisticsPreferences&, const StatisticsPreferences&) = default;

    StatisticsPreferences normalized() const;
    // `advanced` normalised, or the default options when absent.
    StatisticsOptions effectiveOptions() const;

    QJsonObject toJson() const;
    static std::expected<StatisticsPreferences, QString> fromJson(const QJsonObject& object);
};

} // namespace talvorn
