#pragma once

#include "TALVORN/power/flow/PowerFlowNode.h"

#include <QLocale>

namespace talvorn {

// The words of the power-flow diagram.
class PowerFlowText final {
public:
    // "≈ " for a worked-out value, then the number in the locale with one fraction digit below 100
    // and none from 100 on, then " W".
    static QString formatMetricNumber(bool approximate, double watts, const QLocale& locale = QLocale());
    // A node's share of what comes in, in whole percent: its watts ÷ max(0.1, into the battery + what
    // the computer uses) × 100, halves away from zero.
    static int share(double watts, const PowerFlowReading& reading);
    // "Power in: … . Power used: … ." with each node's name and watts (never with "≈ ").
    static QString accessibilityText(const QList<PowerFlowNode>& sources, const QList<PowerFlowNode>& destinations,
                                     const QLocale& locale = QLocale());
};

} // namespace talvorn
