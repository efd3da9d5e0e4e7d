#pragma once

#include "TALVORN/statistics/core/SystemStatistics.h"

#include <QHash>
#include <QWidget>

namespace talvorn {

namespace platform {
class Defaults;
}

class StatisticsRows;

// The "System & Hardware" card: thermal state, power saving and uptime, then two groups whose open
// state is remembered: the machine's description and the application's own use of it.
class StatisticsSystemView final : public QWidget {
public:
    static inline const QString hardwareKey = QStringLiteral("statistics.showHardwareDetails");
    static inline const QString ownUsageKey = QStringLiteral("statistics.showOwnUsage");

    // `defaults` keeps the two groups' open state; null keeps it for this view only.
    explicit StatisticsSystemView(platform::Defaults* defaults, QWidget* parent = nullptr);

    void setValue(const std::optional<SystemStatistics>& value, const QString& units);
    StatisticsRows* rows() const { return m_rows; }

private:
    platform::Defaults* m_defaults;
    StatisticsRows* m_rows;
    // The groups' stored open state, each read once: each reading would otherwise query the settings
    // database.
    QHash<QString, bool> m_open;
};

} // namespace talvorn
