#pragma once

#include "TALVORN/power/battery/BatteryHistoryPoint.h"

#include <QWidget>

namespace talvorn {

// The "Observed Charging" card: the newest charging starts that were seen in the readings. A start
// is only when charging was first observed, not when the computer was plugged in.
class BatteryObservedSessions final : public QWidget {
    Q_OBJECT
public:
    static constexpr int shownStarts = 8;

    explicit BatteryObservedSessions(const QList<BatteryHistoryPoint>& points, QWidget* parent = nullptr);

    // The readings where charging was first seen, newest first: charging while the reading before was
    // not, or was of another segment, or there was none.
    static QList<BatteryHistoryPoint> chargingStarts(const QList<BatteryHistoryPoint>& points);
    static QString startText(const BatteryHistoryPoint& start);
};

} // namespace talvorn
