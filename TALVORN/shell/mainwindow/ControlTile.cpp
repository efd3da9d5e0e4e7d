/*
 * Keeps the fixed facts about each control tile in one compile-time table and answers lookups from
 * it. Going from a tile to its facts is an array access by enumeration value, which a compile-time
 * check on the row order makes valid; going from a stored name to a tile is a search through the
 * rows.
 */
#include "TALVORN/shell/mainwindow/ControlTile.h"

#include <array>

namespace talvorn {

namespace {

using T = ControlTile;

// The name is the stored form and the title the displayed one, so the title can change without
// touching saved records.
struct TileRow {
    ControlTile tile;
    const char* name;
    const char* title;
    const char* symbol;
    const char* subtitle;
    bool joinsExistingLayouts;
};

constexpr std::array<TileRow, 17> rows{{
    {T::keepAwake, "keepAwake", "Keep Awake", "moon.fill",
     "Stay awake for 15 minutes, an hour or until you end it.", true},
    {T::microphone, "microphone", "Microphone", "mic.fill", "Mute and unmute your microphone.", true},
    {T::sound, "sound", "Sound", "speaker.wave.2.fill", "Output device and volume.", true},
    {T::capture, "capture", "Capture", "camera.viewfinder", "Screenshot, recording or text from the screen.",
     true},
    {T::clipboard, "clipboard", "Clipboard", "doc.on.clipboard.fill",
     "Your latest copies, one click to copy again.", true},
    {T::battery, "battery", "Battery", "battery.75percent", "Charge, and whether it's charging.", true},
    {T::system, "system", "System", "gauge.with.dots.needle.50percent", "CPU use as a small live chart.",
     true},
    {T::shelf, "shelf", "Shelf", "tray.full.fill", "Drop files here to keep them for later.", true},
    {T::windows, "windows", "Windows", "macwindow.on.rectangle", "Put the front window left, right or full.",
     true},
    {T::displays, "displays", "Displays", "sun.max.fill", "Brightness beyond the keys.", true},
    {T::aiUsage, "aiUsage", "AI Usage", "gauge.with.needle", "What's left of your Claude and Codex limits.",
     false},
    {T::cleanPaste, "cleanPaste", "Clean Paste", "wand.and.sparkles",
     "Clean every copy, or clean the clipboard now.", false},
    {T::wallpaper, "wallpaper", "Wallpaper", "photo.artframe", "Change to the next wallpaper.", false},
    {T::dictation, "dictation", "Dictation", "mic.badge.plus", "Hold a key and speak. Turn it on here.",
     false},
    {T::todo, "todo", "To-Do", "checkmark.circle", "What's due today, ticked off in place.", false},
    {T::timer, "timer", "Timer", "timer", "A timer, a stopwatch or focus with breaks.", false},
    {T::quickToggles, "quickToggles", "Quick Toggles", "switch.2",
     "Dark mode, hidden files, lock, screen saver, displays off, eject.", false},
}};

// Holds when each row sits at the index of its tile's value: battery is 5, so its row must be
// rows[5]. A row left out at the end would be zero-filled, read as keepAwake, and fail the check
// too.
constexpr bool rowsInOrder() {
    for (size_t i = 0; i < rows.size(); ++i) {
        if (static_cast<size_t>(rows[i].tile) != i)
            return false;
    }
    return true;
}
static_assert(rowsInOrder(), "the tile rows follow the enumeration");

constexpr std::array<T, 17> orderedTiles = [] {
    std::array<T, 17> all{};
    for (size_t i = 0; i < rows.size(); ++i)
        all[i] = rows[i].tile;
    return all;
}();

// No bounds check: the value must be one of the declared enumerators.
const TileRow& rowOf(ControlTile tile) {
    return rows[static_cast<size_t>(tile)];
}

} // namespace

QString controlTileName(ControlTile tile) {
    return QString::fromLatin1(rowOf(tile).name);
}

// Names that match no row give nullopt, which makes InterfacePreferences::fromJson refuse the
// whole record, so renaming a tile here makes records that hold the old name unreadable.
std::optional<ControlTile> controlTileFromName(const QString& name) {
    for (const TileRow& row : rows) {
        if (name == QLatin1StringView(row.name))
            return row.tile;
    }
    return std::nullopt;
}

QString controlTileTitle(ControlTile tile) {
    return QString::fromUtf8(rowOf(tile).title);
}

QString controlTileSymbol(ControlTile tile) {
    return QString::fromLatin1(rowOf(tile).symbol);
}

QString controlTileSubtitle(ControlTile tile) {
    return QString::fromUtf8(rowOf(tile).subtitle);
}

bool controlTileJoinsExistingLayouts(ControlTile tile) {
    return rowOf(tile).joinsExistingLayouts;
}

std::span<const ControlTile> allControlTiles() {
    return orderedTiles;
}

// The same ten tiles that join existing layouts, but in the panel's own order: capture comes third
// here and fourth in the catalogue.
QList<ControlTile> defaultPanelTiles() {
    return {T::keepAwake, T::microphone, T::capture, T::clipboard, T::shelf,
            T::sound,     T::battery,    T::system,  T::windows,   T::displays};
}

} // namespace talvorn
