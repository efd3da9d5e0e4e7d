#pragma once

#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <optional>
#include <span>

namespace talvorn {

// The capture actions a global shortcut can run, in their stored order.
enum class CaptureShortcutAction { bar, area, window, screen, record, text, scrolling };

QString rawValue(CaptureShortcutAction action);
// The action's name where its shortcut is set ("Screenshot of an Area").
QString title(CaptureShortcutAction action);
std::optional<CaptureShortcutAction> captureShortcutActionFrom(const QString& raw);
std::span<const CaptureShortcutAction> allCaptureShortcutActions();

// The capture shortcut map under "talvorn.capture.shortcuts.v1": a JSON array alternating an action's
// raw value and its shortcut.
struct CaptureShortcutMap {
    static inline const QString key = QStringLiteral("talvorn.capture.shortcuts.v1");
    static inline const QString recoveryKey = key + QStringLiteral(".recovery");
    static constexpr qsizetype maximumStoredBytes = 16384;

    // What the first launch binds: the bar on Super+Alt+Shift+5.
    static QMap<CaptureShortcutAction, KeyboardShortcut> defaults();
    // Nothing when the data is too long, malformed, names an unknown action or holds an invalid
    // shortcut: then no action has a shortcut.
    static std::optional<QMap<CaptureShortcutAction, KeyboardShortcut>> decode(const QByteArray& data);
    static QByteArray encode(const QMap<CaptureShortcutAction, KeyboardShortcut>& map);
};

} // namespace talvorn
