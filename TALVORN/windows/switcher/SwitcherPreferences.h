#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/vocabulary/WindowRecordError.h"
#include "TALVORN/windows/switcher/SwitcherOptions.h"
#include "TALVORN/windows/switcher/SwitcherWindow.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// The switcher's stored settings: one JSON record under "talvorn.windowSwitcher.v1", also the
// switcher's section of the settings transfer file.
struct SwitcherPreferences {
    static constexpr qsizetype identifierLimit = 256;
    static constexpr int identifierLength = 255;
    // The most windows one preview pass captures.
    static constexpr qsizetype previewTargetLimit = 24;

    // Alt+Tab: Tab (48, "⇥") with the option modifier.
    std::optional<KeyboardShortcut> shortcut = defaultShortcut();
    bool includeMinimized = true;
    bool includeHidden = true;
    bool showsPreviews = true;
    // Applications whose windows are never listed.
    QSet<QString> excludedBundleIDs;
    // Applications whose windows are listed without a preview; absent counts as empty.
    std::optional<QSet<QString>> previewExcludedBundleIDs;
    std::optional<SwitcherOptions> advanced;

    static KeyboardShortcut defaultShortcut();

    // The stored options, or the defaults when none are stored.
    SwitcherOptions options() const;
    // At most 256 identifiers of 1 to 255 characters in each list, and every shortcut present obeys
    // obeysShortcutRule.
    bool isValid() const;
    // Key code at most 127 and none of Escape (53), Return (36) and keypad Enter (76); a label of 1 to
    // 32 characters; at least one of command, option and control and nothing else (Shift steps
    // backward while the switcher is open).
    static bool obeysShortcutRule(const KeyboardShortcut& shortcut);

    // Whether a preview may be captured for the window: previews on, thumbnails shown, the window
    // listed at all, its application in neither list, not minimised, and with a window id.
    bool allowsPreview(const SwitcherWindow& window) const;
    // The windows to capture previews for: the allowed ones nearest the selected window in the list
    // (the first when none is selected), nearer first and the earlier first on equal distance, at
    // most 24.
    QList<SwitcherWindow> previewTargets(const QList<SwitcherWindow>& windows,
                                         const std::optional<QUuid>& selected) const;

    // Compact JSON; the absent optionals are left out, sets are written sorted.
    QJsonObject toJson() const;
    QByteArray encoded() const;
    // Every required key present and of its kind, or the whole record fails; unknown keys are ignored.
    static std::expected<SwitcherPreferences, WindowRecordError> fromJson(const QJsonValue& value);

    friend bool operator==(const SwitcherPreferences&, const SwitcherPreferences&) = default;
};

} // namespace talvorn
