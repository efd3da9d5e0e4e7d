/*
 * Hands out one shared table of the built-in shortcuts, all on the same modifier set; as a
 * function-local static it is built at the first call, once even with concurrent callers.
 */
#include "TALVORN/windows/hotkeys/DefaultWindowShortcuts.h"

namespace talvorn {

const QMap<WindowArrangement, KeyboardShortcut>& defaultWindowShortcuts() {
    static const QMap<WindowArrangement, KeyboardShortcut> defaults = [] {
        const ShortcutModifiers modifiers(ShortcutModifiers::command | ShortcutModifiers::option |
                                          ShortcutModifiers::control);
        // QMap iterates by key, not in the order written here.
        return QMap<WindowArrangement, KeyboardShortcut>{
            {WindowArrangement::leftHalf, {123, QStringLiteral("←"), modifiers}},
            {WindowArrangement::rightHalf, {124, QStringLiteral("→"), modifiers}},
            {WindowArrangement::maximize, {36, QStringLiteral("↩"), modifiers}},
            {WindowArrangement::center, {8, QStringLiteral("C"), modifiers}},
            {WindowArrangement::restore, {6, QStringLiteral("Z"), modifiers}},
        };
    }();
    return defaults;
}

} // namespace talvorn
