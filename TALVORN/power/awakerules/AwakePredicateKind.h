#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn {

// What one system condition tests; stored as the variant's name.
enum class AwakePredicateKind {
    externalPower,
    batteryAtLeast,
    batteryCharging,
    externalDisplay,
    displayMirroring,
    frontmostApplication,
    runningApplication,
    mountedVolume,
    networkInterface,
    ipAddress,
    usbDevice,
    bluetoothDevice,
    audioOutput,
    cpuAbove,
    idleAtLeast,
};

namespace awakepredicatekind {

QList<AwakePredicateKind> all();
QString title(AwakePredicateKind kind);
QString rawValue(AwakePredicateKind kind);
std::optional<AwakePredicateKind> fromRawValue(const QString& raw);
// Uses only `flag`: external power, battery charging, external display, display mirroring.
bool usesFlag(AwakePredicateKind kind);
// Uses only `threshold`: battery at least, CPU usage, idle time.
bool usesThreshold(AwakePredicateKind kind);

} // namespace awakepredicatekind
} // namespace talvorn
