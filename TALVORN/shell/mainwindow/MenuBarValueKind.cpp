#include "TALVORN/shell/mainwindow/MenuBarValueKind.h"

#include <array>

namespace talvorn {

namespace {

using K = MenuBarValueKind;

constexpr std::array<K, 15> orderedKinds{K::cpu,     K::memory,    K::gpu,        K::sensor,  K::network,
                                         K::disk,    K::storage,   K::power,      K::thermal, K::battery,
                                         K::aiUsage, K::keepAwake, K::microphone, K::todo,    K::timer};
constexpr std::array<const char*, 15> names{"cpu",     "memory",    "gpu",        "sensor",  "network",
                                            "disk",    "storage",   "power",      "thermal", "battery",
                                            "aiUsage", "keepAwake", "microphone", "todo",    "timer"};

} // namespace

QString menuBarValueKindName(MenuBarValueKind kind) {
    return QString::fromLatin1(names[static_cast<size_t>(kind)]);
}

std::optional<MenuBarValueKind> menuBarValueKindFromName(const QString& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (name == QLatin1StringView(names[i]))
            return orderedKinds[i];
    }
    return std::nullopt;
}

std::span<const MenuBarValueKind> allMenuBarValueKinds() {
    return orderedKinds;
}

} // namespace talvorn
