/*
 * Turns the current preferences and the latest snapshot into lists of choices, and writes a picked
 * one back. Each write copies the controller's preferences, edits the copy and hands over the
 * whole record. The sensor choice passes through changeHardware and changeOptions, because it lies
 * inside the options; the network interface lies directly in the preferences and is set there.
 */
#include "TALVORN/statistics/views/StatisticsChoices.h"

#include "TALVORN/statistics/core/StatisticsController.h"

namespace talvorn {

void StatisticsChoices::changeOptions(StatisticsController& controller,
                                      const std::function<void(StatisticsOptions&)>& change) {
    StatisticsPreferences preferences = controller.preferences();
    StatisticsOptions options = preferences.effectiveOptions();
    change(options);
    preferences.advanced = options.normalized();
    controller.setPreferences(preferences);
}

void StatisticsChoices::changeHardware(StatisticsController& controller,
                                       const std::function<void(platform::HardwarePreferences&)>& change) {
    // changeOptions calls this lambda before it returns, so capturing the caller's function by
    // reference is enough. The hardware choices are normalised here, and the options that hold
    // them in changeOptions.
    changeOptions(controller, [&change](StatisticsOptions& options) {
        platform::HardwarePreferences hardware = options.effectiveHardware();
        change(hardware);
        options.hardware = hardware.normalized();
    });
}

QList<StatisticsRows::Entry> StatisticsSensorPicker::entries(const StatisticsController& controller) {
    QList<StatisticsRows::Entry> entries{{QStringLiteral("Automatic (first CPU temperature zone)"), QString()}};
    const QString chosen = selection(controller);
    bool listed = false;
    const auto& snapshot = controller.snapshot();
    if (snapshot && snapshot->hardware)
        for (const platform::SensorReading& reading : snapshot->hardware->sensors.values) {
            if (reading.unit != platform::SensorUnit::celsius)
                continue;
            // The id follows the name so that sensors with the same name can be told apart.
            entries.append({reading.name + QStringLiteral(" \u00B7 ") + reading.id, reading.id});
            listed = listed || reading.id == chosen;
        }
    // Keeps a saved sensor selectable while the reading lacks it or no snapshot exists yet.
    if (!chosen.isEmpty() && !listed)
        entries.append({chosen + QStringLiteral(" (unavailable)"), chosen});
    return entries;
}

QString StatisticsSensorPicker::selection(const StatisticsController& controller) {
    return controller.preferences().effectiveOptions().effectiveHardware().sensorID;
}

void StatisticsSensorPicker::choose(StatisticsController& controller, const QString& id) {
    StatisticsChoices::changeHardware(controller, [&id](platform::HardwarePreferences& hardware) { hardware.sensorID = id; });
}

QList<StatisticsRows::Entry> StatisticsInterfacePicker::entries(const StatisticsController& controller) {
    QStringList present;
    if (const auto& snapshot = controller.snapshot())
        for (const platform::NetworkCounter& counter : snapshot->interfaces)
            present.append(counter.name);
    // The saved name joins the present ones, and a duplicate is removed below. With eth0 and wlan0
    // present and tun0 saved, the list reads automatic, eth0, tun0 (unavailable), wlan0; with eth0
    // saved, it is listed once and unmarked.
    QStringList names = present;
    const QString saved = controller.preferences().networkInterface;
    if (!saved.isEmpty())
        names.append(saved);
    names.removeDuplicates();
    // Plain code-point order, so the list reads the same in every locale.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return a.compare(b) < 0; });
    QList<StatisticsRows::Entry> entries{{QStringLiteral("Automatic (default route)"), QString()}};
    for (const QString& name : names)
        entries.append({present.contains(name) ? name : name + QStringLiteral(" (unavailable)"), name});
    return entries;
}

void StatisticsInterfacePicker::choose(StatisticsController& controller, const QString& name) {
    StatisticsPreferences preferences = controller.preferences();
    preferences.networkInterface = name;
    controller.setPreferences(preferences);
}

} // namespace talvorn
