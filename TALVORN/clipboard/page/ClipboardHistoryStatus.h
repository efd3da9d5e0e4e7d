#pragma once

#include <QString>

namespace talvorn {

class ClipboardController;

// What clipboard history is doing, as every surface tells it: the page's header, Home's tile and the
// tray read this one answer, so no two of them name one state differently.
enum class ClipboardHistoryState {
    on,     // watching, or held for a review or hand-off that resumes it
    paused, // the user left it on, but the saved clipboard cannot be used yet (damaged, locked key,
            // unreadable preferences): the page says what to do
    off,    // the user switched it off
};

struct ClipboardHistoryStatus {
    static ClipboardHistoryState of(const ClipboardController& clipboard);
    // "History is on", "History is paused", "History is off".
    static QString title(ClipboardHistoryState state);
};

} // namespace talvorn
