#pragma once

#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "TALVORN/statistics/core/StatisticsReducer.h"
#include "TALVORN/statistics/core/StatisticsSnapshot.h"
#include "TALVORN/statistics/valueitems/MenuBarItemContent.h"
#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"
#include "shared/BatterySnapshot.h"

#include <QDateTime>
#include <QList>
#include <optional>

namespace talvorn {

class StatisticsController;

// What the value items read from their owners at one moment: the statistics controller's snapshot,
// history and options, and the battery controller's reading.
struct MenuBarValueInputs {
    std::optional<StatisticsSnapshot> snapshot;
    QList<StatisticsHistoryPoint> history;
    StatisticsOptions options;
    // The disk the statistics controller has chosen for disk activity; none while none is chosen.
    std::optional<QString> diskID;
    std::optional<BatterySnapshot> battery;
    // What the keep-awake controller publishes: whether any session runs, and the time left as its own
    // views word it ("25m", "1h 05m", "On" while a session has no end).
    struct KeepAwake {
        bool active = false;
        QString remaining;
    };
    KeepAwake keepAwake;
    // The number of open to-dos due today or overdue, read only while the to-do item is shown.
    std::optional<qsizetype> todoDue;
    // The running timer as its item shows it (its clock text, symbol and whether its time is up); none
    // while no timer runs.
    struct Timer {
        QString value;
        QString symbol;
        bool alert = false;
    };
    std::optional<Timer> timer;

    // The statistics controller's part of the inputs (none without a controller); the battery is left
    // to the caller.
    static MenuBarValueInputs fromStatistics(const StatisticsController* statistics);
};

// The content of each system value kind, worked out from the inputs alone. Main thread.
class MenuBarValueContent final {
public:
    MenuBarValueContent() = delete;

    static constexpr qsizetype historyPoints = 40;
    static constexpr double cpuAlert = 0.85;
    static constexpr double memoryAlert = 0.9;
    static constexpr double storageAlert = 0.92;
    static constexpr int batteryAlertPercent = 20;
    static constexpr double sensorFreshSeconds = 15.0;

    static MenuBarItemContent content(MenuBarValueKind kind, const MenuBarValueInputs& inputs);
    static QString valueText(MenuBarValueKind kind, const std::optional<StatisticsSnapshot>& snapshot,
                             const std::optional<QString>& diskID, const StatisticsOptions& options,
                             std::optional<int> batteryPercentage);
    // The headline temperature, only when the sensors were read at most 15 seconds before the snapshot.
    static std::optional<double> sensorValue(const StatisticsSnapshot& snapshot);
};

} // namespace talvorn
