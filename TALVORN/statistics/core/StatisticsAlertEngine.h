#pragma once

#include "TALVORN/vocabulary/StatisticsAlertEvent.h"
#include "TALVORN/statistics/core/StatisticsAlertPreferences.h"
#include "TALVORN/statistics/core/StatisticsSnapshot.h"

#include <QHash>
#include <QList>
#include <optional>

namespace talvorn {

// Recognises conditions that last: a rule fires once after its condition held for the configured
// duration of observed time, stays active without repeating until a clear reading, and a rule key never
// fires twice within 900 seconds. A pause in observation longer than the maximum gap restarts the
// duration; an unavailable reading neither fires nor clears. Times are system uptime. A plain value,
// used on the main thread.
class StatisticsAlertEngine final {
public:
    static constexpr double refireSeconds = 900;
    static constexpr int maximumVolumes = 128;

    struct State {
        std::optional<double> since;
        std::optional<double> lastObserved;
        bool active = false;
    };

    // The events that fire now, in rule order (processor, memory, thermal, temperature, volumes).
    QList<StatisticsAlertEvent> evaluate(const StatisticsSnapshot& snapshot, const StatisticsAlertPreferences& preferences,
                                         double uptime, double maximumGap);
    // Forgets every observation but keeps when each key last fired.
    void reset();

    const QHash<QString, State>& states() const { return m_states; }
    const QHash<QString, double>& lastFired() const { return m_lastFired; }

private:
    QHash<QString, State> m_states;
    QHash<QString, double> m_lastFired;
    std::optional<double> m_lastUptime;
};

} // namespace talvorn
