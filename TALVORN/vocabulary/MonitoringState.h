#pragma once

#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The live state of a monitored module (Battery and Statistics report one).
enum class MonitoringState { off, waiting, sleeping, unavailable, noBattery, monitoring };

QString toString(MonitoringState state);
// Exact, case-sensitive match of a raw value.
std::optional<MonitoringState> monitoringStateFromString(const QString& rawValue);
std::span<const MonitoringState> allMonitoringStates();
// The state's title as the module status line and the monitoring card show it.
QString monitoringStateTitle(MonitoringState state);
// The state's symbol, for the same two places.
QString monitoringStateSymbol(MonitoringState state);

} // namespace talvorn
