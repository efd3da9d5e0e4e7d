#pragma once

#include <QString>

namespace talvorn {

struct WindowSnapshot;

// The outcome of bringing a chosen window to the front.
enum class WindowActivationResult {
    activated,
    permissionRequired,
    applicationUnavailable,
    windowUnavailable,
    ambiguousTarget,
    actionFailed,
    notConfirmed,
};

// The sentence shown for an activation of `window`, naming it by its display title.
QString windowActivationMessage(WindowActivationResult result, const WindowSnapshot& window);

} // namespace talvorn
