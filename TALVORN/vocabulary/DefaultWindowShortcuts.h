#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QByteArray>
#include <QMap>
#include <optional>

namespace talvorn {

// The built-in window shortcuts: Ctrl+Alt+Super with ←, →, ↩, C and Z for the left half, right half,
// maximize, center and restore. Built once per process.
const QMap<WindowArrangement, KeyboardShortcut>& defaultWindowShortcuts();

// The one stored form of the window shortcuts under "talvorn.windowShortcuts", which the settings the
// application reads at launch and every import write alike: one JSON array alternating an
// arrangement's raw value and its shortcut record.
constexpr qsizetype mostWindowShortcuts = 80;
QByteArray windowShortcutsData(const QMap<WindowArrangement, KeyboardShortcut>& shortcuts);
// The whole map is refused when anything in it fails: an odd length, more than `mostWindowShortcuts`
// pairs, a name that is no arrangement, a shortcut that does not decode or is not valid. A repeated
// arrangement takes its last shortcut.
std::optional<QMap<WindowArrangement, KeyboardShortcut>> windowShortcutsFromData(const QByteArray& data);

} // namespace talvorn
