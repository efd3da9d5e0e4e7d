/*
 * Decides whether keep-awake may run by checking heat, then external power, then battery charge,
 * returning at the first reason to stop.
 */
#include "TALVORN/power/keepawake/KeepAwakeEnvironment.h"

namespace talvorn {

std::optional<QString> KeepAwakeEnvironment::safetyMessage(const KeepAwakePreferences& preferences) const {
    if (isThermallyCritical)
        return QStringLiteral("Keep Awake stopped because your computer reached a critical thermal state.");
    if (preferences.stopOnBattery) {
        if (!battery.isExternalPower)
            return QStringLiteral("The power source could not be checked. Connect power and try again.");
        if (!*battery.isExternalPower)
            return QStringLiteral("Keep Awake requires external power with your current safety settings.");
    }
    if (preferences.stopAtLowBattery) {
        // A computer reported to have no battery has no charge to run down, so the limit does not
        // apply.
        if (battery.isPresent == false)
            return std::nullopt;
        if (battery.isExternalPower == true)
            return std::nullopt;
        // External power is unknown or off by now, and a missing reading refuses instead of
        // passing.
        if (!battery.isExternalPower || !battery.percentage)
            return QStringLiteral("Battery safety could not be checked. Refresh the power status and try again.");
        // The limit itself already stops: with a limit of 10, a charge of 10 stops and 11 passes.
        if (preferences.lowBatteryPercentage >= *battery.percentage)
            return QStringLiteral("Keep Awake stopped at the battery limit of %1%. Connect power to start again.")
                .arg(preferences.lowBatteryPercentage);
    }
    return std::nullopt;
}

} // namespace talvorn
