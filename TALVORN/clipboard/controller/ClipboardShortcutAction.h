#pragma once

#include <QString>
#include <span>

namespace talvorn {

// The clipboard picker's global shortcut actions, in their fixed order. The raw value is the action's
// key in the picker's settings record and in its registry.
enum class ClipboardShortcutAction {
    picker,     // opens the picker at the pointer
    plainPaste, // pastes as plain text
};

QString rawValue(ClipboardShortcutAction action);
std::span<const ClipboardShortcutAction> allClipboardShortcutActions();

} // namespace talvorn
