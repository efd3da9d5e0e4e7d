#pragma once

#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QString>

namespace talvorn {

struct WindowSnapshot;

// The outcome of a window action; the first two are the successes.
enum class WindowManagementResult {
    arranged,
    restored,
    permissionRequired,
    applicationUnavailable,
    applicationExcluded,
    windowUnavailable,
    ambiguousTarget,
    frameUnavailable,
    actionUnsupported,
    displayUnavailable,
    noNextDisplay,
    noPreviousFrame,
    noCustomRegion,
    // Another arrangement is running.
    actionFailed,
    notConfirmed,
    // A tiling window manager kept the window where its layout puts it.
    tiledByWindowManager,
};

inline bool isSuccess(WindowManagementResult result) {
    return result == WindowManagementResult::arranged || result == WindowManagementResult::restored;
}

// The sentence shown for an outcome of `arrangement` on `window`, naming it by its display title.
QString windowManagementMessage(WindowManagementResult result, WindowArrangement arrangement,
                                const WindowSnapshot& window);

} // namespace talvorn
