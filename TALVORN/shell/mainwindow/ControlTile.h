#pragma once

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The control tiles of the menu-bar panel and the home board, in catalogue order. Stored by name.
enum class ControlTile {
    keepAwake,
    microphone,
    sound,
    capture,
    clipboard,
    battery,
    system,
    shelf,
    windows,
    displays,
    aiUsage,
    cleanPaste,
    wallpaper,
    dictation,
    todo,
    timer,
    quickToggles,
};

QString controlTileName(ControlTile tile);
// Exact, case-sensitive match of one of the names.
std::optional<ControlTile> controlTileFromName(const QString& name);
QString controlTileTitle(ControlTile tile);
QString controlTileSymbol(ControlTile tile);
QString controlTileSubtitle(ControlTile tile);
// Whether tile migration adds the tile to layouts that have not seen it yet (the first ten).
bool controlTileJoinsExistingLayouts(ControlTile tile);

// All 17 tiles in catalogue order.
std::span<const ControlTile> allControlTiles();
// The panel of a new record and of a reset.
QList<ControlTile> defaultPanelTiles();

inline size_t qHash(ControlTile tile, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(tile), seed);
}

} // namespace talvorn
