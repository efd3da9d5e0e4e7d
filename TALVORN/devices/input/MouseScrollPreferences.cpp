/*
 * Converts the mouse scrolling settings to the JSON text that is stored and back. Both directions
 * share the sidewaysNames table, so a key is read under the name it was written with. Reading
 * starts from the defaults and replaces just the values that have the right type, while an
 * unusable record as a whole gives nothing.
 */
#include "TALVORN/devices/input/MouseScrollPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <array>
#include <utility>

namespace talvorn {

namespace {

constexpr std::array<std::pair<SidewaysKey, const char*>, 4> sidewaysNames{{
    {SidewaysKey::none, "none"},
    {SidewaysKey::option, "option"},
    {SidewaysKey::control, "control"},
    {SidewaysKey::command, "command"},
}};

// Leaves `field` alone unless the value is a real JSON boolean: 1, "true" and a missing key all
// keep the default.
void readBool(const QJsonObject& object, const char* key, bool& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isBool())
        field = value.toBool();
}

} // namespace

// The defaults give
// {"version":1,"enabled":false,"reverseVertical":true,"reverseHorizontal":true,"smooth":false,"sideways":"none"}.
// The names come from the fixed table and need no escaping.
QByteArray MouseScrollPreferences::toJson() const {
    const auto flag = [](bool value) { return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false"); };
    QByteArray sidewaysName = "none";
    for (const auto& [key, name] : sidewaysNames)
        if (key == sideways)
            sidewaysName = name;
    // Written by hand: QJsonObject would sort the keys.
    return "{\"version\":" + QByteArray::number(version) + ",\"enabled\":" + flag(enabled)
           + ",\"reverseVertical\":" + flag(reverseVertical) + ",\"reverseHorizontal\":" + flag(reverseHorizontal)
           + ",\"smooth\":" + flag(smooth) + ",\"sideways\":\"" + sidewaysName + "\"}";
}

std::optional<MouseScrollPreferences> MouseScrollPreferences::fromJson(const QByteArray& data) {
    if (data.size() > maxStoredBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Text that fails to parse gives a null document, so this check covers syntax errors as well
    // as arrays.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    MouseScrollPreferences preferences;
    // Another version is another record; a mistyped one is the default, as any mistyped key.
    if (const QJsonValue version = object.value(QStringLiteral("version")); version.isDouble() && version.toDouble() != 1)
        return std::nullopt;
    readBool(object, "enabled", preferences.enabled);
    readBool(object, "reverseVertical", preferences.reverseVertical);
    readBool(object, "reverseHorizontal", preferences.reverseHorizontal);
    readBool(object, "smooth", preferences.smooth);
    const QJsonValue sideways = object.value(QStringLiteral("sideways"));
    // The match is exact and case-sensitive; an unknown name leaves `none`.
    for (const auto& [key, name] : sidewaysNames)
        if (sideways.isString() && sideways.toString() == QLatin1String(name))
            preferences.sideways = key;
    return preferences;
}

} // namespace talvorn
