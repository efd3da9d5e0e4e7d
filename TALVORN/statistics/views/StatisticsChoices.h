#pragma once

#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "TALVORN/statistics/views/StatisticsRows.h"

#include <functional>

namespace talvorn {

class StatisticsController;

// How the statistics views write a choice: a whole new preferences record from the published one, the
// options and hardware choices normalised on the way, handed to the controller.
namespace StatisticsChoices {

// The effective options changed by `change`, stored as the advanced options.
void changeOptions(StatisticsController& controller, const std::function<void(StatisticsOptions&)>& change);
// The effective hardware choices changed by `change` and normalised, stored in the effective options.
void changeHardware(StatisticsController& controller,
                    const std::function<void(platform::HardwarePreferences&)>& change);

} // namespace StatisticsChoices

// The choice of the headline temperature: automatic, or one Celsius sensor of the latest reading. A
// chosen sensor that the reading lacks stays listed, marked unavailable.
struct StatisticsSensorPicker {
    static inline const QString title = QStringLiteral("Temperature sensor");
    static QList<StatisticsRows::Entry> entries(const StatisticsController& controller);
    static QString selection(const StatisticsController& controller);
    static void choose(StatisticsController& controller, const QString& id);
};

// The choice of the measured network interface: automatic, then every interface of the latest reading
// and the saved one, in code-point order; a name the reading lacks is marked unavailable.
struct StatisticsInterfacePicker {
    static inline const QString title = QStringLiteral("Network interface");
    static QList<StatisticsRows::Entry> entries(const StatisticsController& controller);
    static void choose(StatisticsController& controller, const QString& name);
};

} // namespace talvorn
