/*
 * Turns a statistics snapshot, its history and the states of a few other features into what one
 * menu bar item shows. The small readers at the top return nothing as soon as a reading on their
 * way is missing, and text and level share them, so CPU or memory cannot show one number and draw
 * another. fromStatistics fills the statistics part of the inputs. content then sets caption,
 * tint, symbol and text for any kind, and its switch adds level, history, alert and activity, or
 * replaces the text where it comes from elsewhere.
 */
#include "TALVORN/statistics/valueitems/MenuBarValueContent.h"

#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/core/StatisticsController.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// Shown where there is no reading, so that an unknown value does not look like zero.
const QString missing = QStringLiteral("—");

std::optional<double> cpuFraction(const std::optional<StatisticsSnapshot>& snapshot) {
    if (!snapshot || !snapshot->cpu)
        return std::nullopt;
    // Both parts are shares of one: 0.30 and 0.12 make 0.42. The sum is not clamped, and one that
    // is not finite counts as absent.
    const double sum = snapshot->cpu->user + snapshot->cpu->system;
    return std::isfinite(sum) ? std::optional<double>(sum) : std::nullopt;
}

std::optional<double> memoryFraction(const std::optional<StatisticsSnapshot>& snapshot) {
    if (!snapshot || !snapshot->memory || snapshot->memory->physical == 0)
        return std::nullopt;
    const platform::MemoryMetrics& memory = *snapshot->memory;
    // Each count becomes a double before adding, so large byte counts cannot overflow. Zero
    // physical memory was ruled out above, before it could divide. With 6, 2 and 1 of 16 the share
    // is 0.5625.
    const double fraction = (double(memory.app) + double(memory.wired) + double(memory.compressed)) /
                            double(memory.physical);
    return std::isfinite(fraction) ? std::optional<double>(fraction) : std::nullopt;
}

// Points into the snapshot passed in, so the result must not outlive it. Without a chosen disk, or
// with one that is no longer listed, it is null; no other disk steps in.
const DiskActivityMetric* chosenDisk(const std::optional<StatisticsSnapshot>& snapshot,
                                     const std::optional<QString>& diskID) {
    if (!snapshot || !snapshot->diskActivity || !diskID)
        return nullptr;
    for (const DiskActivityMetric& device : snapshot->diskActivity->devices) {
        if (device.counter.id == *diskID)
            return &device;
    }
    return nullptr;
}

// The volume mounted at the root, as a pointer into the snapshot with the same lifetime rule as
// chosenDisk.
const VolumeMetrics* startupVolume(const std::optional<StatisticsSnapshot>& snapshot) {
    if (!snapshot || !snapshot->volumes)
        return nullptr;
    for (const VolumeMetrics& volume : *snapshot->volumes) {
        if (volume.path == QStringLiteral("/"))
            return &volume;
    }
    return nullptr;
}

std::optional<double> storageFraction(const std::optional<StatisticsSnapshot>& snapshot) {
    const VolumeMetrics* volume = startupVolume(snapshot);
    // A volume reporting no size, or more free than its size, has no share used worth showing.
    if (!volume || volume->total == 0 || volume->available > volume->total)
        return std::nullopt;
    // The check above keeps this difference from falling below zero. A total of 500 with 125
    // available gives 0.75.
    return double(volume->total - volume->available) / double(volume->total);
}

// In percent, unlike the shares above: valueText prints it as it is, and content divides it by
// 100. It takes the hardware alone because history points carry their own.
std::optional<double> gpuUtilization(const std::optional<platform::HardwareSnapshot>& hardware) {
    if (!hardware)
        return std::nullopt;
    const std::optional<platform::GPUReading> reading = hardware->selectedGPUReading();
    if (!reading || !reading->utilization)
        return std::nullopt;
    return *reading->utilization;
}

QString thermalText(SystemStatistics::Thermal thermal) {
    switch (thermal) {
    case SystemStatistics::Thermal::nominal:
        return QStringLiteral("Nominal");
    case SystemStatistics::Thermal::fair:
        return QStringLiteral("Fair");
    case SystemStatistics::Thermal::serious:
        return QStringLiteral("Serious");
    case SystemStatistics::Thermal::critical:
        return QStringLiteral("Critical");
    }
    return missing;
}

QString powerText(const std::optional<StatisticsSnapshot>& snapshot) {
    if (!snapshot || !snapshot->battery)
        return missing;
    const BatterySnapshot& battery = *snapshot->battery;
    // Without a battery there is no charge to name: the text is "AC" when external power is known
    // to be on, else the dash.
    if (battery.isPresent == false)
        return battery.isExternalPower == true ? QStringLiteral("AC") : missing;
    const QString source = !battery.isExternalPower   ? missing
                           : *battery.isExternalPower ? QStringLiteral("AC")
                                                      : QStringLiteral("BAT");
    const QString percent =
        battery.percentage ? QString::number(*battery.percentage) + QLatin1Char('%') : QString();
    // Trimming drops the space left over when the percentage is unknown: "BAT 80%", but plain
    // "BAT".
    return (source + QLatin1Char(' ') + percent).trimmed();
}

ByteUnitBase unitBase(const StatisticsOptions& options) {
    // Any word other than "decimal" counts as binary.
    return options.units == QStringLiteral("decimal") ? ByteUnitBase::decimal : ByteUnitBase::binary;
}

// Keeps the end of the list, which limits how many points a graph gets; a shorter history is
// returned whole.
QList<StatisticsHistoryPoint> recent(const QList<StatisticsHistoryPoint>& history) {
    return history.size() <= MenuBarValueContent::historyPoints
               ? history
               : history.mid(history.size() - MenuBarValueContent::historyPoints);
}

} // namespace

MenuBarValueInputs MenuBarValueInputs::fromStatistics(const StatisticsController* statistics) {
    MenuBarValueInputs inputs;
    // Without a controller the inputs stay empty, and the readers then report their values as
    // absent. Battery, keep-awake, to-do and timer states are not filled here in either case; the
    // caller adds them.
    if (!statistics)
        return inputs;
    inputs.snapshot = statistics->snapshot();
    inputs.history = statistics->history();
    inputs.options = statistics->preferences().effectiveOptions();
    if (const auto& disk = statistics->diskSelection())
        inputs.diskID = disk->id;
    return inputs;
}

std::optional<double> MenuBarValueContent::sensorValue(const StatisticsSnapshot& snapshot) {
    if (!snapshot.hardware)
        return std::nullopt;
    const platform::SensorSnapshot& sensors = snapshot.hardware->sensors;
    if (sensors.state != platform::HardwareReadState::available || !snapshot.capturedAt.isValid() ||
        !sensors.capturedAt.isValid())
        return std::nullopt;
    // Positive when the sensors were read before the snapshot was taken: 3500 ms earlier gives
    // 3.5. A reading later than its snapshot is refused like one that is too old, while an age
    // exactly at the limit still counts.
    const double age = double(sensors.capturedAt.msecsTo(snapshot.capturedAt)) / 1000.0;
    if (age < 0 || age > sensorFreshSeconds)
        return std::nullopt;
    const std::optional<platform::SensorReading> primary = snapshot.hardware->primarySensor();
    return primary ? std::optional<double>(primary->value) : std::nullopt;
}

QString MenuBarValueContent::valueText(MenuBarValueKind kind,
                                       const std::optional<StatisticsSnapshot>& snapshot,
                                       const std::optional<QString>& diskID,
                                       const StatisticsOptions& options,
                                       std::optional<int> batteryPercentage) {
    // An absent rate is handed on to the formatter, so one direction can be unknown while the
    // other shows its number.
    const auto rate = [&options](std::optional<double> bytesPerSecond, bool bits) {
        return formatDataRate(bytesPerSecond, unitBase(options), bits);
    };
    switch (kind) {
    case MenuBarValueKind::cpu:
        return formatPercent(cpuFraction(snapshot));
    case MenuBarValueKind::memory:
        return formatPercent(memoryFraction(snapshot));
    case MenuBarValueKind::network: {
        // Both directions come from the same reading, so they are known or unknown together.
        const std::optional<NetworkRate> network = snapshot ? snapshot->network : std::nullopt;
        return QStringLiteral("↓") + rate(network ? std::optional<double>(network->received) : std::nullopt,
                                          options.networkBits) +
               QStringLiteral(" ↑") +
               rate(network ? std::optional<double>(network->sent) : std::nullopt, options.networkBits);
    }
    case MenuBarValueKind::disk: {
        // Disk transfer is counted in bytes whatever the network's unit.
        const DiskActivityMetric* device = chosenDisk(snapshot, diskID);
        return QStringLiteral("R ") + rate(device ? device->read : std::nullopt, false) + QStringLiteral(" W ") +
               rate(device ? device->write : std::nullopt, false);
    }
    case MenuBarValueKind::gpu: {
        const std::optional<double> utilization =
            snapshot ? gpuUtilization(snapshot->hardware) : std::nullopt;
        if (!utilization)
            return missing;
        // Already a percentage, so it is only rounded to a whole number: 42.4 becomes "42%".
        return QLocale().toString(*utilization, 'f', 0) + QLatin1Char('%');
    }
    case MenuBarValueKind::sensor:
        return platform::formatTemperature(snapshot ? sensorValue(*snapshot) : std::nullopt,
                                           options.effectiveHardware().fahrenheit);
    case MenuBarValueKind::storage: {
        const VolumeMetrics* volume = startupVolume(snapshot);
        // The text tells the space still available, while storageFraction, used for the bar and
        // the alert, is the share in use.
        return formatByteCount(volume ? std::optional<quint64>(volume->available) : std::nullopt,
                               unitBase(options));
    }
    case MenuBarValueKind::power:
        return powerText(snapshot);
    case MenuBarValueKind::thermal:
        if (!snapshot || !snapshot->system || !snapshot->system->thermal)
            return missing;
        return thermalText(*snapshot->system->thermal);
    case MenuBarValueKind::battery:
        // Uses the percentage passed in and not the snapshot's battery, which powerText reads.
        return batteryPercentage ? QString::number(*batteryPercentage) + QLatin1Char('%') : missing;
    // Their content is worked out from their own controllers, never from a value text.
    case MenuBarValueKind::aiUsage:
    case MenuBarValueKind::keepAwake:
    case MenuBarValueKind::microphone:
    case MenuBarValueKind::todo:
    case MenuBarValueKind::timer:
        return missing;
    }
    return missing;
}

MenuBarItemContent MenuBarValueContent::content(MenuBarValueKind kind, const MenuBarValueInputs& inputs) {
    MenuBarItemContent content;
    content.caption = shortLabel(kind);
    content.tint = tint(kind);
    content.symbol = symbol(kind);
    const std::optional<int> percentage = inputs.battery ? inputs.battery->percentage : std::nullopt;
    // Called for every kind. Keep-awake, to-do and timer get the dash here, and their cases below
    // overwrite it.
    content.value = valueText(kind, inputs.snapshot, inputs.diskID, inputs.options, percentage);
    const QList<StatisticsHistoryPoint> points = recent(inputs.history);
    switch (kind) {
    case MenuBarValueKind::cpu:
        content.fraction = cpuFraction(inputs.snapshot);
        // Strictly above the limit; an absent share raises no alert.
        content.alert = content.fraction && *content.fraction > cpuAlert;
        // Points without a reading are left out, not drawn as zero, so the line closes up over
        // gaps.
        for (const StatisticsHistoryPoint& point : points) {
            if (point.cpu)
                content.history.append(*point.cpu);
        }
        break;
    case MenuBarValueKind::memory:
        content.fraction = memoryFraction(inputs.snapshot);
        content.alert = content.fraction && *content.fraction > memoryAlert;
        for (const StatisticsHistoryPoint& point : points) {
            if (point.memory)
                content.history.append(*point.memory);
        }
        break;
    case MenuBarValueKind::network: {
        // Received traffic has no fixed maximum, so it is drawn relative to its own peak, which
        // has to be found in a first pass. Rates of 200, 50 and 0 become 1, 0.25 and 0. Starting
        // at 1 avoids a division by zero and keeps an idle line at the bottom.
        double scale = 1.0;
        for (const StatisticsHistoryPoint& point : points) {
            if (point.received)
                scale = std::max(scale, *point.received);
        }
        for (const StatisticsHistoryPoint& point : points) {
            if (point.received)
                content.history.append(*point.received / scale);
        }
        break;
    }
    case MenuBarValueKind::gpu: {
        const std::optional<double> utilization =
            inputs.snapshot ? gpuUtilization(inputs.snapshot->hardware) : std::nullopt;
        // From percent to a share, so 42 fills 0.42 of the bar.
        if (utilization)
            content.fraction = *utilization / 100;
        for (const StatisticsHistoryPoint& point : points) {
            if (const std::optional<double> used = gpuUtilization(point.hardware))
                content.history.append(*used / 100);
        }
        break;
    }
    case MenuBarValueKind::sensor:
    case MenuBarValueKind::thermal:
        // A sensor item alerts on the system's thermal state too, not on its own temperature.
        // Every state but nominal counts, so fair is enough; an unknown state does not alert.
        content.alert = inputs.snapshot && inputs.snapshot->system && inputs.snapshot->system->thermal &&
                        *inputs.snapshot->system->thermal != SystemStatistics::Thermal::nominal;
        break;
    case MenuBarValueKind::storage:
        content.fraction = storageFraction(inputs.snapshot);
        content.alert = content.fraction && *content.fraction > storageAlert;
        break;
    case MenuBarValueKind::power:
    case MenuBarValueKind::battery: {
        if (percentage)
            content.fraction = *percentage / 100.0;
        const std::optional<bool> external = inputs.battery ? inputs.battery->isExternalPower : std::nullopt;
        // An empty optional is not equal to true, so a low charge also alerts while the power
        // source is unknown.
        content.alert = percentage && *percentage <= batteryAlertPercent && external != true;
        if (kind == MenuBarValueKind::battery) {
            // Set even when there is no battery reading, because the glyph picks its battery
            // drawing by this being present.
            MenuBarItemContent::Battery battery;
            if (inputs.battery) {
                // The picture needs a number, so an unknown percentage is drawn as empty, while
                // the text shows the dash.
                battery.level = content.fraction.value_or(0);
                battery.plugged = external == true;
                battery.charging =
                    inputs.battery->isCharging == true || (external == true && percentage == 100);
            }
            content.battery = battery;
        }
        break;
    }
    case MenuBarValueKind::keepAwake:
        content.active = inputs.keepAwake.active;
        // While active the text is the remaining time as the input words it, and the symbol
        // changes to the filled moon.
        content.value = inputs.keepAwake.active ? inputs.keepAwake.remaining : QStringLiteral("Off");
        content.symbol = inputs.keepAwake.active ? QStringLiteral("moon.fill") : QStringLiteral("moon");
        break;
    case MenuBarValueKind::todo:
        // An unknown number of due items shows as 0 and leaves the item inactive.
        content.value = QString::number(inputs.todoDue.value_or(0));
        content.active = inputs.todoDue.value_or(0) != 0;
        break;
    case MenuBarValueKind::timer:
        content.active = inputs.timer.has_value();
        // Without a timer the value is empty and not the dash, so the icon style draws the symbol
        // alone and the value style falls back to the caption.
        content.value = inputs.timer ? inputs.timer->value : QString();
        content.symbol = inputs.timer ? inputs.timer->symbol : QStringLiteral("timer");
        content.alert = inputs.timer && inputs.timer->alert;
        break;
    // Disk and AI usage end up here: they keep the text set above and get no level, history or
    // alert.
    default:
        break;
    }
    return content;
}

} // namespace talvorn
