/*
 * Gives the three shortcut filters their texts and a fixed order: All, Assigned, Conflicts. The
 * returned span views a constant array that lives as long as the program, so callers may keep it.
 */
#include "TALVORN/shell/shortcutspage/ShortcutFilter.h"

#include <array>

namespace talvorn {

namespace {

constexpr std::array filters{ShortcutFilter::all, ShortcutFilter::assigned, ShortcutFilter::conflicts};

} // namespace

QString rawValue(ShortcutFilter filter) {
    switch (filter) {
    case ShortcutFilter::all:
        return QStringLiteral("All");
    case ShortcutFilter::assigned:
        return QStringLiteral("Assigned");
    case ShortcutFilter::conflicts:
        return QStringLiteral("Conflicts");
    }
    Q_UNREACHABLE();
    return {};
}

std::span<const ShortcutFilter> allShortcutFilters() {
    return filters;
}

} // namespace talvorn
