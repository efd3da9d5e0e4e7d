/*
 * Reads and writes one on/off switch per system value kind inside a StatisticsPreferences value.
 * Nothing is stored here: isShown looks a switch up, and withShown edits the copy it was given and
 * hands it back, so the caller has to keep the result. Both go through effectiveOptions for every
 * kind except processor and memory, whose switches sit directly in the preferences.
 */
#include "TALVORN/statistics/valueitems/MenuBarValueSwitches.h"

namespace talvorn {

bool MenuBarValueSwitches::isSystemKind(MenuBarValueKind kind) {
    return needsSystemSampling(kind);
}

// A kind outside the nine cases gives nullopt, which a caller has to tell apart from false: false
// means switched off, nullopt means there is no switch here.
std::optional<bool> MenuBarValueSwitches::isShown(MenuBarValueKind kind,
                                                  const StatisticsPreferences& preferences) {
    const StatisticsOptions options = preferences.effectiveOptions();
    switch (kind) {
    case MenuBarValueKind::cpu:
        return preferences.showCPUInMenuBar;
    case MenuBarValueKind::memory:
        return preferences.showMemoryInMenuBar;
    case MenuBarValueKind::gpu:
        return options.effectiveHardware().showGPUInMenuBar;
    case MenuBarValueKind::sensor:
        return options.effectiveHardware().showSensorInMenuBar;
    case MenuBarValueKind::network:
        return options.showNetworkInMenuBar;
    case MenuBarValueKind::disk:
        return options.showDiskInMenuBar;
    case MenuBarValueKind::storage:
        return options.showStorageInMenuBar;
    case MenuBarValueKind::power:
        return options.showPowerInMenuBar;
    case MenuBarValueKind::thermal:
        return options.showThermalInMenuBar;
    default:
        return std::nullopt;
    }
}

StatisticsPreferences MenuBarValueSwitches::withShown(MenuBarValueKind kind, bool on,
                                                      StatisticsPreferences preferences) {
    if (!isSystemKind(kind))
        return preferences;
    // Processor and memory return before the options are touched, so changing them leaves
    // preferences.advanced as it was.
    if (kind == MenuBarValueKind::cpu) {
        preferences.showCPUInMenuBar = on;
        return preferences;
    }
    if (kind == MenuBarValueKind::memory) {
        preferences.showMemoryInMenuBar = on;
        return preferences;
    }
    StatisticsOptions options = preferences.effectiveOptions();
    switch (kind) {
    case MenuBarValueKind::gpu:
    case MenuBarValueKind::sensor: {
        // The hardware preferences are edited as a copy and assigned back whole, which keeps their
        // other settings.
        platform::HardwarePreferences hardware = options.effectiveHardware();
        (kind == MenuBarValueKind::gpu ? hardware.showGPUInMenuBar : hardware.showSensorInMenuBar) = on;
        options.hardware = hardware;
        break;
    }
    case MenuBarValueKind::network:
        options.showNetworkInMenuBar = on;
        break;
    case MenuBarValueKind::disk:
        options.showDiskInMenuBar = on;
        break;
    case MenuBarValueKind::storage:
        options.showStorageInMenuBar = on;
        break;
    case MenuBarValueKind::power:
        options.showPowerInMenuBar = on;
        break;
    case MenuBarValueKind::thermal:
        options.showThermalInMenuBar = on;
        break;
    default:
        break;
    }
    // The edited options are a local copy, so without this assignment the new switch would be
    // lost.
    preferences.advanced = options;
    return preferences;
}

} // namespace talvorn
