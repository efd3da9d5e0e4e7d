/*
 * Maps the ring's trigger, hold key and size to their stored values, their titles and, for a size,
 * its radius. Fixed tables drive both directions: writing a trigger or size indexes a table by the
 * enum's value, and reading searches the same table. Reading a value that matches no case gives
 * none, which leaves the fallback to the caller.
 */
#include "TALVORN/devices/radial/RadialOptions.h"

#include <array>

namespace talvorn {
namespace {

using namespace Qt::StringLiterals;

constexpr std::array triggers{RadialTrigger::holdKey, RadialTrigger::shortcut, RadialTrigger::mouseButton};
// Parallel to triggers and indexed by the enum's value, so all three must keep one order: a case
// inserted in the enum needs its entry at the same place here.
constexpr std::array triggerNames{"holdKey"_L1, "shortcut"_L1, "mouseButton"_L1};
// These enum values are key numbers, not positions, so they cannot index a table and are searched
// instead. The order is the one in which a picker lists them.
constexpr std::array holdKeys{RadialHoldKey::rightOption, RadialHoldKey::rightControl, RadialHoldKey::rightCommand,
                              RadialHoldKey::leftControl, RadialHoldKey::function};
constexpr std::array sizes{RadialSize::small, RadialSize::medium, RadialSize::large};
constexpr std::array sizeNames{"small"_L1, "medium"_L1, "large"_L1};
// Indexed by the value of RadialSize, like sizeNames: large is 2 and gives 172.
constexpr std::array sizeRadii{112.0, 140.0, 172.0};

// The case whose stored name is `rawValue`, matched exactly.
template <typename Case, std::size_t count>
std::optional<Case> caseNamed(const std::array<Case, count>& cases, const std::array<QLatin1StringView, count>& names,
                              const QString& rawValue) {
    for (std::size_t index = 0; index < count; ++index)
        if (rawValue == names[index])
            return cases[index];
    return std::nullopt;
}

} // namespace

QString radialTriggerRawValue(RadialTrigger trigger) {
    return triggerNames[static_cast<std::size_t>(trigger)];
}

std::optional<RadialTrigger> radialTriggerFromRawValue(const QString& rawValue) {
    return caseNamed(triggers, triggerNames, rawValue);
}

QString radialTriggerTitle(RadialTrigger trigger) {
    switch (trigger) {
    case RadialTrigger::holdKey:
        return u"Hold a key"_s;
    case RadialTrigger::shortcut:
        return u"Keyboard shortcut"_s;
    case RadialTrigger::mouseButton:
        return u"Mouse button"_s;
    }
    // Reached just for a number cast to the enum that names no case.
    return {};
}

std::span<const RadialTrigger> allRadialTriggers() {
    // The span points into a table that lives as long as the program, so callers may keep it.
    return triggers;
}

std::optional<RadialHoldKey> radialHoldKeyFromRawValue(qint64 rawValue) {
    for (const RadialHoldKey key : holdKeys)
        if (static_cast<qint64>(key) == rawValue)
            return key;
    return std::nullopt;
}

QString radialHoldKeyTitle(RadialHoldKey key) {
    switch (key) {
    case RadialHoldKey::rightOption:
        return u"Right Alt"_s;
    case RadialHoldKey::rightControl:
        return u"Right Ctrl"_s;
    case RadialHoldKey::rightCommand:
        return u"Right Super"_s;
    case RadialHoldKey::leftControl:
        return u"Left Ctrl"_s;
    case RadialHoldKey::function:
        return u"Fn"_s;
    }
    return {};
}

std::span<const RadialHoldKey> allRadialHoldKeys() {
    return holdKeys;
}

QString radialSizeRawValue(RadialSize size) {
    return sizeNames[static_cast<std::size_t>(size)];
}

std::optional<RadialSize> radialSizeFromRawValue(const QString& rawValue) {
    return caseNamed(sizes, sizeNames, rawValue);
}

double radialSizeRadius(RadialSize size) {
    return sizeRadii[static_cast<std::size_t>(size)];
}

std::span<const RadialSize> allRadialSizes() {
    return sizes;
}

} // namespace talvorn
