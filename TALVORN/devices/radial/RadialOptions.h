#pragma once

#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// What opens the ring; stored as its case name.
enum class RadialTrigger { holdKey, shortcut, mouseButton };

// The key held to open the ring. The raw values are the stored key numbers, which the record keeps
// in the form it has always had; the controller maps each to its X key.
enum class RadialHoldKey { rightOption = 61, rightControl = 62, rightCommand = 54, leftControl = 59, function = 63 };

enum class RadialSize { small, medium, large };

QString radialTriggerRawValue(RadialTrigger trigger);
std::optional<RadialTrigger> radialTriggerFromRawValue(const QString& rawValue);
// "Hold a key", "Keyboard shortcut", "Mouse button".
QString radialTriggerTitle(RadialTrigger trigger);
std::span<const RadialTrigger> allRadialTriggers();

std::optional<RadialHoldKey> radialHoldKeyFromRawValue(qint64 rawValue);
// The key's name as this desktop's keyboard shows it ("Right Alt").
QString radialHoldKeyTitle(RadialHoldKey key);
std::span<const RadialHoldKey> allRadialHoldKeys();

QString radialSizeRawValue(RadialSize size);
std::optional<RadialSize> radialSizeFromRawValue(const QString& rawValue);
// The ring's radius in points: 112, 140 or 172.
double radialSizeRadius(RadialSize size);
std::span<const RadialSize> allRadialSizes();

} // namespace talvorn
