#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// The power-flow figures the details list, in watts: what the adapter gives and what the computer draws,
// each measured by a sensor or worked out from the others, and the parts the sensors measure. The power
// side makes them from its own flow reading, which the statistics views know nothing of.
struct BatteryFlowFigures {
    struct Part {
        QString name;
        double watts = 0;
        friend bool operator==(const Part&, const Part&) = default;
    };
    std::optional<double> adapter;
    bool adapterIsCalculated = false;
    std::optional<double> system;
    bool systemIsCalculated = false;
    QList<Part> parts;
    friend bool operator==(const BatteryFlowFigures&, const BatteryFlowFigures&) = default;
};

} // namespace talvorn
