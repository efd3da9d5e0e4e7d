/*
 * Formats watts, shares and a spoken summary of the diagram from nodes and readings, without
 * keeping any state.
 */
#include "TALVORN/power/flow/PowerFlowText.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

namespace talvorn {

QString PowerFlowText::formatMetricNumber(bool approximate, double watts, const QLocale& locale) {
    // The unrounded value picks the digits, so 99.96 becomes 100.0 while 100 becomes 100.
    const QString number = locale.toString(watts, 'f', watts < 100 ? 1 : 0);
    return (approximate ? QStringLiteral("\u2248 ") : QString()) + number + QStringLiteral(" W");
}

int PowerFlowText::share(double watts, const PowerFlowReading& reading) {
    // With 20 W charging and 40 W used, a 6 W display gets 10 %. The lower bound prevents division
    // by zero when nothing flows.
    return int(std::lround(watts / std::max(0.1, reading.batteryIn + reading.system.value_or(0)) * 100));
}

QString PowerFlowText::accessibilityText(const QList<PowerFlowNode>& sources, const QList<PowerFlowNode>& destinations,
                                         const QLocale& locale) {
    const auto entries = [&locale](const QList<PowerFlowNode>& nodes) {
        // An empty side is still spoken, as in "Power in: Battery 18.0 W. Power used: none."
        if (nodes.isEmpty())
            return QStringLiteral("none");
        QStringList parts;
        for (const PowerFlowNode& node : nodes)
            parts.append(node.id + QLatin1Char(' ') + formatMetricNumber(false, node.watts, locale));
        return parts.join(QStringLiteral(", "));
    };
    return QStringLiteral("Power in: ") + entries(sources) + QStringLiteral(". Power used: ") + entries(destinations) +
           QLatin1Char('.');
}

} // namespace talvorn
