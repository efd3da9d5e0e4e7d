#pragma once

#include <QString>
#include <span>

namespace talvorn {

// Which matching actions the shortcuts page lists. The raw value is the label of its segment.
enum class ShortcutFilter {
    all,       // every one
    assigned,  // those with a shortcut
    conflicts, // those whose registration failed or whose keys another action claims too
};

QString rawValue(ShortcutFilter filter);
// The three filters in the order of the filter control's segments.
std::span<const ShortcutFilter> allShortcutFilters();

} // namespace talvorn
