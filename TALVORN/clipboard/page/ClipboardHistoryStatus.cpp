#include "TALVORN/clipboard/page/ClipboardHistoryStatus.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"

namespace talvorn {

ClipboardHistoryState ClipboardHistoryStatus::of(const ClipboardController& clipboard) {
    if (clipboard.isMonitoring())
        return ClipboardHistoryState::on;
    // A load that ends in damage announces it while its resume is still pending: what blocks the resume
    // wins over the promise of it, so a surface that hears only that news does not go on saying "on".
    if (clipboard.needsRecovery() || clipboard.waitsForKeychain() || clipboard.settingsIssue())
        return ClipboardHistoryState::paused;
    return clipboard.resumesHistory() ? ClipboardHistoryState::on : ClipboardHistoryState::off;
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
