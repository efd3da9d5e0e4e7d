#pragma once

#include "TALVORN/statistics/valueitems/MenuBarValueKind.h"

#include <QString>
#include <optional>

namespace talvorn {

// The stored names of the kinds, as the interface preferences keep them: the kinds' raw values.
QString menuBarValueKindName(MenuBarValueKind kind);
std::optional<MenuBarValueKind> menuBarValueKindFromName(const QString& name);

} // namespace talvorn
