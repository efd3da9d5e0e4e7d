/*
 * Converts capture actions to text and the shortcut map to and from its stored JSON. encode writes
 * each map entry as two neighbouring array elements and decode walks the same pairs; both depend
 * on rawValue, so its strings are part of the storage format. captureShortcutActionFrom inverts
 * rawValue by searching the action list instead of keeping a second table. Decoding is all or
 * nothing: one bad pair discards the whole map.
 */
#include "TALVORN/capture/coordinator/CaptureShortcutAction.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <array>

namespace talvorn {

QString title(CaptureShortcutAction action) {
    switch (action) {
    case CaptureShortcutAction::bar:
        return QStringLiteral("Open the Capture Bar");
    case CaptureShortcutAction::area:
        return QStringLiteral("Screenshot of an Area");
    case CaptureShortcutAction::window:
        return QStringLiteral("Screenshot of a Window");
    case CaptureShortcutAction::screen:
        return QStringLiteral("Screenshot of the Screen");
    case CaptureShortcutAction::record:
        return QStringLiteral("Record the Screen");
    case CaptureShortcutAction::text:
        return QStringLiteral("Copy Text from the Screen");
    case CaptureShortcutAction::scrolling:
        return QStringLiteral("Scrolling Screenshot");
    }
    // Reached only by a value outside the enumerators; the result is then a null string.
    return {};
}

// decode looks these strings up again, so changing one makes it refuse maps saved with the old
// string.
QString rawValue(CaptureShortcutAction action) {
    switch (action) {
    case CaptureShortcutAction::bar: return QStringLiteral("bar");
    case CaptureShortcutAction::area: return QStringLiteral("area");
    case CaptureShortcutAction::window: return QStringLiteral("window");
    case CaptureShortcutAction::screen: return QStringLiteral("screen");
    case CaptureShortcutAction::record: return QStringLiteral("record");
    case CaptureShortcutAction::text: return QStringLiteral("text");
    case CaptureShortcutAction::scrolling: return QStringLiteral("scrolling");
    }
    return {};
}

// An action missing from this list could still be encoded but not decoded, because
// captureShortcutActionFrom searches only here. The array is static, so the returned span stays
// valid after the call.
std::span<const CaptureShortcutAction> allCaptureShortcutActions() {
    static constexpr std::array actions{CaptureShortcutAction::bar,    CaptureShortcutAction::area,
                                        CaptureShortcutAction::window, CaptureShortcutAction::screen,
                                        CaptureShortcutAction::record, CaptureShortcutAction::text,
                                        CaptureShortcutAction::scrolling};
    return actions;
}

std::optional<CaptureShortcutAction> captureShortcutActionFrom(const QString& raw) {
    for (CaptureShortcutAction action : allCaptureShortcutActions())
        if (rawValue(action) == raw)
            return action;
    return std::nullopt;
}

// Actions without a default are absent from the map, not present with an empty shortcut.
QMap<CaptureShortcutAction, KeyboardShortcut> CaptureShortcutMap::defaults() {
    return {{CaptureShortcutAction::bar,
             KeyboardShortcut{23, QStringLiteral("5"),
                              ShortcutModifiers(ShortcutModifiers::command | ShortcutModifiers::option
                                                | ShortcutModifiers::shift)}}};
}

std::optional<QMap<CaptureShortcutAction, KeyboardShortcut>> CaptureShortcutMap::decode(const QByteArray& data) {
    // Checked before parsing, so oversized data costs no parse; exactly maximumStoredBytes is
    // still accepted.
    if (data.size() > maximumStoredBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    const QJsonArray array = document.array();
    // An even count lets the loop read element i + 1 without a bounds check. An empty array passes
    // and gives an empty map, which is not the same as nullopt.
    if (array.size() % 2 != 0)
        return std::nullopt;
    QMap<CaptureShortcutAction, KeyboardShortcut> map;
    for (qsizetype i = 0; i < array.size(); i += 2) {
        if (!array[i].isString())
            return std::nullopt;
        const auto action = captureShortcutActionFrom(array[i].toString());
        const auto shortcut = KeyboardShortcut::fromJson(array[i + 1]);
        if (!action || !shortcut || !shortcut->isValid())
            return std::nullopt;
        // If an action appears twice, the later shortcut replaces the earlier one.
        map.insert(*action, *shortcut);
    }
    return map;
}

QByteArray CaptureShortcutMap::encode(const QMap<CaptureShortcutAction, KeyboardShortcut>& map) {
    QJsonArray array;
    // QMap iterates in key order, so the pairs follow the enumerators whatever the order of
    // insertion: area inserted before bar is still written after it.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        array.append(rawValue(it.key()));
        array.append(it.value().toJson());
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace talvorn
