/*
 * Names, lists and describes the live states of a monitored module. The raw names serve for
 * exchange and are matched exactly, while the titles and symbols are for display and have no way
 * back to a state. Two parallel arrays carry the raw names, and two switches carry the display
 * forms.
 */
#include "TALVORN/vocabulary/MonitoringState.h"

#include <array>

namespace talvorn {

namespace {

// Must keep the enumeration's order, because `toString` indexes the names below by the enum value:
// `sleeping` is 2 and reads the third name.
constexpr std::array monitoringStates{MonitoringState::off,       MonitoringState::waiting,
                                      MonitoringState::sleeping,  MonitoringState::unavailable,
                                      MonitoringState::noBattery, MonitoringState::monitoring};

// Takes its length from the states, so an extra name will not compile, but a forgotten one leaves
// a null entry at the end.
constexpr std::array<const char*, monitoringStates.size()> monitoringNames{
    "off", "waiting", "sleeping", "unavailable", "noBattery", "monitoring"};

} // namespace

QString toString(MonitoringState state) {
    return QString::fromLatin1(monitoringNames[static_cast<std::size_t>(state)]);
}

std::optional<MonitoringState> monitoringStateFromString(const QString& rawValue) {
    // The index found among the names picks the state at the same place in the other array.
    for (std::size_t i = 0; i < monitoringNames.size(); ++i) {
        if (rawValue == QLatin1String(monitoringNames[i]))
            return monitoringStates[i];
    }
    return std::nullopt;
}

std::span<const MonitoringState> allMonitoringStates() {
    return monitoringStates;
}

QString monitoringStateTitle(MonitoringState state) {
    switch (state) {
    case MonitoringState::off:
        return QStringLiteral("Off");
    case MonitoringState::waiting:
        return QStringLiteral("Waiting for Data");
    case MonitoringState::sleeping:
        return QStringLiteral("Paused During Sleep");
    case MonitoringState::unavailable:
        return QStringLiteral("Data Unavailable");
    case MonitoringState::noBattery:
        return QStringLiteral("No Internal Battery");
    case MonitoringState::monitoring:
        return QStringLiteral("Monitoring");
    }
    // Only a value outside the enumeration gets here and has an empty title.
    return {};
}

QString monitoringStateSymbol(MonitoringState state) {
    switch (state) {
    case MonitoringState::off:
        return QStringLiteral("power");
    case MonitoringState::waiting:
        return QStringLiteral("clock");
    case MonitoringState::sleeping:
        return QStringLiteral("moon.zzz");
    case MonitoringState::unavailable:
        return QStringLiteral("exclamationmark.triangle");
    case MonitoringState::noBattery:
        return QStringLiteral("desktopcomputer");
    case MonitoringState::monitoring:
        return QStringLiteral("waveform.path.ecg");
    }
    return {};
}

} // namespace talvorn
