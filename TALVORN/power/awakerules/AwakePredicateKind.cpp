/*
 * Ties each condition kind to the name it is stored under and the title it is shown with, through
 * one constant table. Going from a kind to its text indexes the table directly, while going from a
 * stored name back to a kind searches it, so both directions share the same rows. Two further
 * checks group the kinds by whether they read a flag or a number.
 */
#include "TALVORN/power/awakerules/AwakePredicateKind.h"

namespace talvorn::awakepredicatekind {
namespace {

struct Row {
    AwakePredicateKind kind;
    const char* raw;
    const char* title;
};

// Rows stand in the enum's declaration order, because row() uses the kind's number as the index:
// cpuAbove is 13 and its row is at index 13. A kind added to or moved in the enum needs the same
// change here.
constexpr Row rows[] = {
    {AwakePredicateKind::externalPower, "externalPower", "External Power"},
    {AwakePredicateKind::batteryAtLeast, "batteryAtLeast", "Battery Percentage"},
    {AwakePredicateKind::batteryCharging, "batteryCharging", "Battery Charging"},
    {AwakePredicateKind::externalDisplay, "externalDisplay", "External Display"},
    {AwakePredicateKind::displayMirroring, "displayMirroring", "Display Mirroring"},
    {AwakePredicateKind::frontmostApplication, "frontmostApplication", "Frontmost Application"},
    {AwakePredicateKind::runningApplication, "runningApplication", "Running Application"},
    {AwakePredicateKind::mountedVolume, "mountedVolume", "Mounted Volume"},
    {AwakePredicateKind::networkInterface, "networkInterface", "Active Network Interface"},
    {AwakePredicateKind::ipAddress, "ipAddress", "Local IP Address"},
    {AwakePredicateKind::usbDevice, "usbDevice", "USB Device"},
    {AwakePredicateKind::bluetoothDevice, "bluetoothDevice", "Connected Bluetooth Device"},
    {AwakePredicateKind::audioOutput, "audioOutput", "Default Audio Output"},
    {AwakePredicateKind::cpuAbove, "cpuAbove", "CPU Usage"},
    {AwakePredicateKind::idleAtLeast, "idleAtLeast", "User Idle Time"},
};

const Row& row(AwakePredicateKind kind) {
    return rows[int(kind)];
}

} // namespace

QList<AwakePredicateKind> all() {
    QList<AwakePredicateKind> kinds;
    for (const Row& r : rows)
        kinds.append(r.kind);
    return kinds;
}

QString title(AwakePredicateKind kind) {
    return QString::fromLatin1(row(kind).title);
}

QString rawValue(AwakePredicateKind kind) {
    return QString::fromLatin1(row(kind).raw);
}

// Compares exactly, case included, so "externalpower" gives none.
std::optional<AwakePredicateKind> fromRawValue(const QString& raw) {
    for (const Row& r : rows) {
        if (raw == QLatin1String(r.raw))
            return r.kind;
    }
    return std::nullopt;
}

bool usesFlag(AwakePredicateKind kind) {
    return kind == AwakePredicateKind::externalPower || kind == AwakePredicateKind::batteryCharging ||
           kind == AwakePredicateKind::externalDisplay || kind == AwakePredicateKind::displayMirroring;
}

// Eight kinds are in neither this group nor that of usesFlag; they are the ones that compare
// against a text value.
bool usesThreshold(AwakePredicateKind kind) {
    return kind == AwakePredicateKind::batteryAtLeast || kind == AwakePredicateKind::cpuAbove ||
           kind == AwakePredicateKind::idleAtLeast;
}

} // namespace talvorn::awakepredicatekind
