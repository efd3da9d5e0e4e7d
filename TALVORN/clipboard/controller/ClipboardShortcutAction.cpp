/*
 * Turns shortcut actions into string keys and lists them; a new action needs both a case in the
 * switch and an entry in the array.
 */
#include "TALVORN/clipboard/controller/ClipboardShortcutAction.h"

#include <array>

namespace talvorn {

namespace {

constexpr std::array actions{ClipboardShortcutAction::picker, ClipboardShortcutAction::plainPaste};

} // namespace

QString rawValue(ClipboardShortcutAction action) {
    switch (action) {
    case ClipboardShortcutAction::picker:
        return QStringLiteral("picker");
    case ClipboardShortcutAction::plainPaste:
        return QStringLiteral("plainPaste");
    }
    Q_UNREACHABLE();
    return QString();
}

std::span<const ClipboardShortcutAction> allClipboardShortcutActions() {
    // The span views a constant with static storage, so it never dangles.
    return actions;
}

} // namespace talvorn
