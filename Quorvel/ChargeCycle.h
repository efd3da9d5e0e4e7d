#pragma once

#include "shared/BatterySnapshot.h"
#include "shared/ChargeCycleProgress.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace quorvel {

// One discharge or calibration cycle. Uptime fields (deadline, restDeadline, lastTime) and wall-clock
// fields (returningSince) are never compared with each other.
struct ChargeCycle {
    using Kind = talvorn::ChargeCycleProgress::Kind;
    using Phase = talvorn::ChargeCycleProgress::Phase;

    struct Step {
        enum class Outcome { allowCharging, holdCharging, discharge, complete, stop };
        Outcome outcome;
        QString message; // for stop
    };

    Kind kind = Kind::discharge;
    int target = 0;
    double deadline = 0;
    Phase phase = Phase::discharging;
    std::optional<double> restDeadline;
    std::optional<QDateTime> returningSince;
    double lastTime = 0;

    static ChargeCycle start(Kind kind, int target, double uptime);
    Step advance(const talvorn::BatterySnapshot& sample, const QDateTime& now, int maximumTemperature, double uptime);
    talvorn::ChargeCycleProgress progress(double uptime) const;
};

} // namespace quorvel
