#include "TALVORN/clipboard/page/ClipboardHistoryStatus.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"

namespace talvorn {

ClipboardHistoryState ClipboardHistoryStatus::of(const ClipboardController& clipboard) {
    if (clipboard.isMonitoring() || clipboard.resumesHistory())
        return ClipboardHistoryState::on;
    if (clipboard.needsRecovery() || clipboard.waitsForKeychain() || clipboard.settingsIssue())
        return ClipboardHistoryState::paused;
    return ClipboardHistoryState::off;
}

QString ClipboardHistoryStatus::title(ClipboardHistoryState state) {
    switch (state) {
    case ClipboardHistoryState::on: return QStringLiteral("History is on");
    case ClipboardHistoryState::paused: return QStringLiteral("History is paused");
    case ClipboardHistoryState::off: return QStringLiteral("History is off");
    }
    return {};
}

} // namespace talvorn
