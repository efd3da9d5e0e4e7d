/*
 * Forwards both conversions to the kinds' own raw-value functions, so no second name table is kept
 * here.
 */
#include "TALVORN/shell/mainwindow/MenuBarValueKind.h"

namespace talvorn {

QString menuBarValueKindName(MenuBarValueKind kind) {
    return rawValue(kind);
}

std::optional<MenuBarValueKind> menuBarValueKindFromName(const QString& name) {
    return menuBarValueKind(name);
}

} // namespace talvorn
