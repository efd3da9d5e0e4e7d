#include "TALVORN/clipboard/picker/ClipboardPickerPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

QMap<ClipboardShortcutAction, KeyboardShortcut> ClipboardPickerPreferences::defaultShortcuts() {
    ShortcutModifiers modifiers;
    modifiers.rawValue = 5; // Command and Control
    return {{ClipboardShortcutAction::picker, KeyboardShortcut{9, QStringLiteral("V"), modifiers}}};
}

QString ClipboardPickerPreferences::actionKey(ClipboardShortcutAction action) {
    return action == ClipboardShortcutAction::picker ? QStringLiteral("picker") : QStringLiteral("plainPaste");
}

std::optional<ClipboardShortcutAction> ClipboardPickerPreferences::action(const QString& key) {
    for (const ClipboardShortcutAction action : {ClipboardShortcutAction::picker, ClipboardShortcutAction::plainPaste})
        if (actionKey(action) == key)
            return action;
    return std::nullopt;
}

QByteArray ClipboardPickerPreferences::toJson() const {
    QJsonObject keys;
    for (auto it = shortcuts.cbegin(); it != shortcuts.cend(); ++it)
        keys.insert(actionKey(it.key()), it.value().toJson());
    QJsonObject object;
    object.insert(QStringLiteral("shortcuts"), keys);
    object.insert(QStringLiteral("placement"),
                  placement == ClipboardPickerPlacement::center ? QStringLiteral("center") : QStringLiteral("pointer"));
    object.insert(QStringLiteral("pastes"), pastes);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ClipboardPickerPreferences ClipboardPickerPreferences::fromJson(const QByteArray& json) {
    ClipboardPickerPreferences preferences;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    if (!document.isObject())
        return preferences;
    const QJsonObject object = document.object();
    if (object.contains(QStringLiteral("shortcuts"))) {
        preferences.shortcuts.clear();
        const QJsonValue member = object.value(QStringLiteral("shortcuts"));
        QMap<ClipboardShortcutAction, KeyboardShortcut> read;
        bool readable = member.isObject();
        if (readable) {
            const QJsonObject keys = member.toObject();
            for (auto it = keys.begin(); it != keys.end() && readable; ++it) {
                const auto shortcut = KeyboardShortcut::fromJson(it.value());
                if (!shortcut) {
                    readable = false;
                    break;
                }
                if (const auto known = action(it.key()); known && shortcut->isValid())
                    read.insert(*known, *shortcut);
            }
        }
        if (readable)
            preferences.shortcuts = read;
    }
    const QString placement = object.value(QStringLiteral("placement")).toString();
    preferences.placement = placement == QLatin1String("center") ? ClipboardPickerPlacement::center : ClipboardPickerPlacement::pointer;
    const QJsonValue pastes = object.value(QStringLiteral("pastes"));
    preferences.pastes = pastes.isBool() ? pastes.toBool() : true;
    return preferences;
}

} // namespace talvorn
