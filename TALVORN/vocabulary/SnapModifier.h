#pragma once

#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The key that must be held while dragging a window for edge snapping; `none` snaps on dragging
// alone. The raw value is the case name.
enum class SnapModifier { shift, option, control, command, none };

QString toString(SnapModifier modifier);
// Exact, case-sensitive match of a raw value.
std::optional<SnapModifier> snapModifierFromString(const QString& rawValue);
std::span<const SnapModifier> allSnapModifiers();

} // namespace talvorn
