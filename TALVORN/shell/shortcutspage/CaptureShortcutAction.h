#pragma once

#include <QString>
#include <span>

namespace talvorn {

// The capture tools' global shortcut actions, in their fixed order. The raw value is the action's key
// in the capture shortcuts record and in its registry.
enum class CaptureShortcutAction {
    bar,
    area,
    window,
    screen,
    record,
    text,
    scrolling,
};

QString rawValue(CaptureShortcutAction action);
std::span<const CaptureShortcutAction> allCaptureShortcutActions();

} // namespace talvorn
