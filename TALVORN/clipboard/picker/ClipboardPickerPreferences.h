#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/clipboard/controller/ClipboardShortcutAction.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>

namespace talvorn {

// Where the picker's panel opens.
enum class ClipboardPickerPlacement { pointer, center };

// The clipboard picker's settings, stored as JSON under "talvorn.clipboard.picker.v1" and read back
// leniently: a member that cannot be used takes its default, and nothing is written back.
struct ClipboardPickerPreferences {
    static inline const QString defaultsKey = QStringLiteral("talvorn.clipboard.picker.v1");

    QMap<ClipboardShortcutAction, KeyboardShortcut> shortcuts = defaultShortcuts();
    ClipboardPickerPlacement placement = ClipboardPickerPlacement::pointer;
    bool pastes = true;

    // The picker on Control-Command-V (Ctrl+Super+V here); plain paste on none.
    static QMap<ClipboardShortcutAction, KeyboardShortcut> defaultShortcuts();

    // The action's raw value ("picker", "plainPaste"): its key in the record and in the registry.
    static QString actionKey(ClipboardShortcutAction action);
    static std::optional<ClipboardShortcutAction> action(const QString& key);

    QByteArray toJson() const;
    static ClipboardPickerPreferences fromJson(const QByteArray& json);

    friend bool operator==(const ClipboardPickerPreferences&, const ClipboardPickerPreferences&) = default;
};

} // namespace talvorn
