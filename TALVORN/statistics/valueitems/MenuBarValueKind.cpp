/*
 * Answers every question about a value kind from one constant table with a row per kind. The
 * accessors reach their row through rowOf(), which uses the enum's number as the index, so table
 * and enum must keep the same order. The two lists are copied from the table on first use, and
 * menuBarValueKind() searches it the other way, from stored text to kind.
 */
#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"

#include <algorithm>
#include <array>

namespace talvorn {

namespace {

// The texts are plain C strings so that the table can be a compile-time constant; the accessors
// turn them into QString on each call.
struct KindRow {
    MenuBarValueKind kind;
    const char* raw;
    const char* title;
    const char* shortLabel;
    const char* symbol;
    MenuBarTint tint;
    const char* panelTitle;
    const char* panelSymbol;
    bool systemSampling;
    // Its item works in this build: its tool runs, feeds the item and keeps its switch. Microphone
    // mute is not built. A tool that lands flips its row.
    bool offered;
};

using K = MenuBarValueKind;

// Rows stand in the enum's order: sensor has the number 3 and must be the fourth row. A new kind
// needs its row at the same place and a larger array size. If the size grows without a row, the
// code still compiles, but the last row is zeroed and its texts are null. The two flags ending
// each row are systemSampling, then offered. Sensor and thermal repeat one panel title and symbol,
// as do power and battery, because each pair shares its panel content.
constexpr std::array<KindRow, 15> kindRows{{
    {K::cpu, "cpu", "CPU usage", "CPU", "cpu", {255, 159, 10}, "CPU", "cpu", true, true},
    {K::memory,
     "memory",
     "Memory usage",
     "RAM",
     "memorychip",
     {157, 136, 255},
     "Memory",
     "memorychip",
     true,
     true},
    {K::gpu,
     "gpu",
     "GPU usage",
     "GPU",
     "square.stack.3d.up",
     {44, 199, 182},
     "Graphics",
     "cpu.fill",
     true,
     true},
    {K::sensor,
     "sensor",
     "Selected temperature",
     "TEMP",
     "thermometer.medium",
     {255, 107, 90},
     "Temperature",
     "thermometer.medium",
     true,
     true},
    {K::network,
     "network",
     "Network activity",
     "NET",
     "arrow.up.arrow.down",
     {75, 163, 255},
     "Network",
     "network",
     true,
     true},
    {K::disk,
     "disk",
     "Selected disk activity",
     "DISK",
     "internaldrive",
     {90, 200, 250},
     "Disk",
     "internaldrive",
     true,
     true},
    {K::storage,
     "storage",
     "System disk free space",
     "FREE",
     "externaldrive",
     {90, 200, 250},
     "Storage",
     "internaldrive",
     true,
     true},
    {K::power,
     "power",
     "Power source",
     "POWER",
     "powerplug",
     {52, 199, 89},
     "Battery",
     "battery.100percent",
     true,
     true},
    {K::thermal,
     "thermal",
     "Thermal state",
     "THERMAL",
     "flame",
     {255, 107, 90},
     "Temperature",
     "thermometer.medium",
     true,
     true},
    {K::battery,
     "battery",
     "Battery percentage",
     "BATTERY",
     "battery.75percent",
     {52, 199, 89},
     "Battery",
     "battery.100percent",
     false,
     true},
    {K::aiUsage,
     "aiUsage",
     "AI usage limits",
     "AI",
     "sparkle",
     {226, 70, 143},
     "AI Usage",
     "sparkle",
     false,
     true},
    {K::keepAwake,
     "keepAwake",
     "Keep Awake",
     "AWAKE",
     "moon.fill",
     {255, 176, 32},
     "Keep Awake",
     "moon.fill",
     false,
     true},
    {K::microphone,
     "microphone",
     "Microphone",
     "MIC",
     "mic.fill",
     {255, 69, 58},
     "Microphone",
     "mic.fill",
     false,
     false},
    {K::todo,
     "todo",
     "To-Do due today",
     "TO-DO",
     "checkmark.circle",
     {48, 209, 88},
     "To-Do",
     "checkmark.circle",
     false,
     true},
    {K::timer, "timer", "Timer", "TIMER", "timer", {191, 90, 242}, "Timer", "timer", false, true},
}};

// There is no range check, so the kind must be one of the enum's own values; stored text should
// come in through menuBarValueKind(), which yields only kinds from the table.
const KindRow& rowOf(MenuBarValueKind kind) {
    return kindRows[std::size_t(kind)];
}

} // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference.
const QList<MenuBarValueKind>& allMenuBarValueKinds() {
    static const QList<MenuBarValueKind> all = [] {
        QList<MenuBarValueKind> kinds;
        for (const KindRow& row : kindRows)
            kinds.append(row.kind);
        return kinds;
    }();
    return all;
}

const QList<MenuBarValueKind>& offeredMenuBarValueKinds() {
    static const QList<MenuBarValueKind> offered = [] {
        QList<MenuBarValueKind> kinds;
        for (const KindRow& row : kindRows) {
            // Keeps the table's order and at present leaves out only the microphone.
            if (row.offered)
                kinds.append(row.kind);
        }
        return kinds;
    }();
    return offered;
}

bool isOffered(MenuBarValueKind kind) {
    return rowOf(kind).offered;
}

QString rawValue(MenuBarValueKind kind) {
    return QString::fromLatin1(rowOf(kind).raw);
}

// The inverse of rawValue(): "cpu" gives cpu, while "CPU", an empty text or an unknown word gives
// none. It does not look at offered, so "microphone" is still recognised, and callers that show
// items must ask isOffered() as well.
std::optional<MenuBarValueKind> menuBarValueKind(const QString& raw) {
    const auto found = std::find_if(kindRows.begin(), kindRows.end(),
                                    [&raw](const KindRow& row) { return raw == QLatin1String(row.raw); });
    if (found == kindRows.end())
        return std::nullopt;
    return found->kind;
}

// Display texts are read as UTF-8 and so may hold any character; raw values and symbol names are
// plain ASCII, for which Latin-1 is enough.
QString title(MenuBarValueKind kind) {
    return QString::fromUtf8(rowOf(kind).title);
}
QString shortLabel(MenuBarValueKind kind) {
    return QString::fromUtf8(rowOf(kind).shortLabel);
}
QString symbol(MenuBarValueKind kind) {
    return QString::fromLatin1(rowOf(kind).symbol);
}
MenuBarTint tint(MenuBarValueKind kind) {
    return rowOf(kind).tint;
}
// Kept apart from title() because the heading is shorter: the storage item is called "System disk
// free space", its panel "Storage".
QString panelTitle(MenuBarValueKind kind) {
    return QString::fromUtf8(rowOf(kind).panelTitle);
}
QString panelSymbol(MenuBarValueKind kind) {
    return QString::fromLatin1(rowOf(kind).panelSymbol);
}
// Battery is not among them although power is: the battery reading reaches MenuBarValueInputs
// separately from the snapshot.
bool needsSystemSampling(MenuBarValueKind kind) {
    return rowOf(kind).systemSampling;
}

} // namespace talvorn
