/*
 * Writes the window settings to JSON and reads them back, stopping at the first failure with a
 * WindowRecordError. Text enters through fromJsonData, which parses it and passes the object to
 * fromJson; behaviour and shortcuts go on to their own readers. A successful read is not yet a
 * valid record: isValid is a separate call that checks version, shortcut count and arrangement
 * names.
 */
#include "TALVORN/windows/core/WindowConfiguration.h"

#include "TALVORN/vocabulary/RecordJson.h"
#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace talvorn {

namespace {

constexpr qsizetype mostShortcuts = 80;

} // namespace

bool WindowConfiguration::isValid() const {
    // The version must match exactly, so an older or a newer record is refused alike.
    if (version != currentVersion || !behavior.isValid() || shortcuts.size() > mostShortcuts)
        return false;
    for (auto entry = shortcuts.cbegin(); entry != shortcuts.cend(); ++entry) {
        if (!windowArrangementFromRaw(entry.key()) || !entry.value().isValid())
            return false;
    }
    return true;
}

// Writes the record as it stands, without calling isValid first.
QJsonObject WindowConfiguration::toJson() const {
    QJsonObject shortcutObject;
    for (auto entry = shortcuts.cbegin(); entry != shortcuts.cend(); ++entry)
        shortcutObject.insert(entry.key(), entry.value().toJson());
    return QJsonObject{
        {QStringLiteral("version"), version},
        {QStringLiteral("behavior"), behavior.toJson()},
        {QStringLiteral("shortcuts"), shortcutObject},
    };
}

QByteArray WindowConfiguration::toJsonData() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::expected<WindowConfiguration, WindowRecordError> WindowConfiguration::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::unexpected(
            WindowRecordError{QStringLiteral("The window settings are not a JSON object.")});
    const QJsonObject object = value.toObject();
    const QString record = QStringLiteral("window settings");

    const auto version = recordjson::number(object, QStringLiteral("version"), record);
    if (!version)
        return std::unexpected(version.error());
    // Checked before the cast to int below, because converting an out-of-range double is
    // undefined. 1.0 passes, while 1.5 and 3000000000 both fail with this message.
    if (std::floor(*version) != *version || *version < std::numeric_limits<int>::min() ||
        *version > std::numeric_limits<int>::max())
        return std::unexpected(
            WindowRecordError{QStringLiteral("The window settings’ version is not a whole number.")});

    // Tested apart so that a missing key gets its own message; value() would hand the behaviour
    // reader an undefined value.
    if (!object.contains(QStringLiteral("behavior")))
        return std::unexpected(WindowRecordError{QStringLiteral("The window settings have no “behavior”.")});
    auto behavior = WindowManagementPreferences::fromJson(object.value(QStringLiteral("behavior")));
    if (!behavior)
        return std::unexpected(behavior.error());

    const auto shortcutObject = recordjson::object(object, QStringLiteral("shortcuts"), record);
    if (!shortcutObject)
        return std::unexpected(shortcutObject.error());
    QMap<QString, KeyboardShortcut> shortcuts;
    // One unreadable shortcut fails the whole read. Keys are taken as they are, so an unknown
    // arrangement name gets through here and is refused by isValid.
    for (auto entry = shortcutObject->constBegin(); entry != shortcutObject->constEnd(); ++entry) {
        auto shortcut = KeyboardShortcut::fromJson(entry.value());
        if (!shortcut)
            return std::unexpected(WindowRecordError{shortcut.error().message});
        shortcuts.insert(entry.key(), std::move(*shortcut));
    }

    return WindowConfiguration{static_cast<int>(*version), std::move(*behavior), std::move(shortcuts)};
}

std::expected<WindowConfiguration, WindowRecordError>
WindowConfiguration::fromJsonData(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        return std::unexpected(WindowRecordError{
            QStringLiteral("The window settings are not valid JSON (%1).").arg(error.errorString())});
    // object() on an array document returns an empty object, so without this test a wrong root
    // would pass fromJson's own object check.
    if (!document.isObject())
        return std::unexpected(
            WindowRecordError{QStringLiteral("The window settings are not a JSON object.")});
    return fromJson(document.object());
}

} // namespace talvorn
