#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/windows/core/WindowArrangement.h"

#include <QMap>

namespace talvorn {

// The built-in window shortcuts: Ctrl+Alt+Super with ←, →, ↩, C and Z for the left half, right half,
// maximize, center and restore. Built once per process.
const QMap<WindowArrangement, KeyboardShortcut>& defaultWindowShortcuts();

} // namespace talvorn
