#pragma once

#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The kinds of value item the menu bar can carry, in declaration order; stored by name.
enum class MenuBarValueKind {
    cpu,
    memory,
    gpu,
    sensor,
    network,
    disk,
    storage,
    power,
    thermal,
    battery,
    aiUsage,
    keepAwake,
    microphone,
    todo,
    timer,
};

QString menuBarValueKindName(MenuBarValueKind kind);
std::optional<MenuBarValueKind> menuBarValueKindFromName(const QString& name);
std::span<const MenuBarValueKind> allMenuBarValueKinds();

} // namespace talvorn
