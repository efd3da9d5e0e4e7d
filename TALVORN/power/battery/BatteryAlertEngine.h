#pragma once

#include "TALVORN/power/battery/BatteryPreferences.h"
#include "TALVORN/vocabulary/StatisticsAlertEvent.h"
#include "shared/BatterySnapshot.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <optional>

namespace talvorn {

// Decides, reading by reading, whether the low-charge, charge-target or temperature alert fires. Each
// fires once per incident: it stays silent until the reading clears its recovery margin, and never
// fires twice within 900 seconds of system uptime (which does not count sleep and cannot be set).
// A plain value owned by the battery controller; main thread.
class BatteryAlertEngine final {
public:
    static inline const QString lowKey = QStringLiteral("battery.low");
    static inline const QString chargedKey = QStringLiteral("battery.charged");
    static inline const QString temperatureKey = QStringLiteral("battery.temperature");
    static constexpr double repeatGapSeconds = 900;

    // The new events, in the order low charge, charge target, temperature.
    QList<StatisticsAlertEvent> evaluate(const BatterySnapshot& reading, const BatteryPreferences& preferences,
                                         const QDateTime& now, double uptime);

    const QSet<QString>& incidents() const { return m_incidents; }

private:
    bool gapHolds(const QString& key, double uptime) const;
    StatisticsAlertEvent fire(const QString& key, const QString& title, const QString& message,
                              const BatterySnapshot& reading, double uptime);

    QSet<QString> m_incidents;
    QHash<QString, double> m_lastFired;
    std::optional<double> m_lastUptime;
};

} // namespace talvorn
