#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/power/flow/PowerFlowReading.h"

#include <QList>
#include <QString>

namespace talvorn {

// One flow as the power-flow diagram shows it: its name (also its identity for hovering), symbol,
// watts, colour, whether the value was worked out, and how it was obtained.
struct PowerFlowNode {
    QString id;
    QString symbol;
    double watts = 0;
    AdaptiveColor color;
    bool calculated = false;
    QString how;

    static inline const QString macID = QStringLiteral("This computer");

    // The adapter and the battery, each only above 0.05 W.
    static QList<PowerFlowNode> sources(const PowerFlowReading& reading);
    // The parts, the rest of the computer, unmetered loss and charging, each above its threshold.
    static QList<PowerFlowNode> destinations(const PowerFlowReading& reading);
    // Always present: `system`, else what goes into the battery.
    static PowerFlowNode mac(const PowerFlowReading& reading);

    // The orange of the battery, the computer and the computer's end of every ribbon.
    static const AdaptiveColor& flowOrange();

    friend bool operator==(const PowerFlowNode&, const PowerFlowNode&) = default;
};

} // namespace talvorn
