/*
 * Turns the settings record into compact JSON and back. Writing uses a fixed key order and sorted
 * lists, so the bytes depend only on the values. Reading starts from a default record and
 * overwrites just the fields it finds with the right type, so one damaged field doesn't cost the
 * others. The key strings are spelled out in both directions and have to match, so a new field
 * needs a line in `toJson` and one in `fromJson`.
 */
#include "TALVORN/devices/input/InputTweaksPreferences.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

namespace talvorn {

namespace {

QString dockClickName(DockClickAction action) {
    switch (action) {
    case DockClickAction::off: return QStringLiteral("off");
    case DockClickAction::hide: return QStringLiteral("hide");
    case DockClickAction::minimize: return QStringLiteral("minimize");
    }
    // Reached only by a value outside the enumeration.
    return QStringLiteral("off");
}

QByteArray arrayText(const QSet<QString>& values) {
    // Sorted, so that equal records store equal bytes.
    QStringList sorted(values.begin(), values.end());
    // `QString` compares by character code, not by locale, so the order is the same under every
    // language setting.
    std::sort(sorted.begin(), sorted.end());
    return QJsonDocument(QJsonArray::fromStringList(sorted)).toJson(QJsonDocument::Compact);
}

QByteArray boolText(bool value) {
    return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
}

void readBool(const QJsonObject& object, const char* key, bool& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    // Nothing is converted: a number 1 or the text "true" leaves the field as it was.
    if (value.isBool())
        field = value.toBool();
}

void readSet(const QJsonObject& object, const char* key, QSet<QString>& field) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return;
    QSet<QString> read;
    for (const QJsonValue& entry : value.toArray()) {
        // All or nothing: `["a", 3]` leaves the field untouched rather than half read. An empty
        // array is valid and empties the set, and duplicates fall together.
        if (!entry.isString())
            return;
        read.insert(entry.toString());
    }
    field = std::move(read);
}

} // namespace

QByteArray InputTweaksPreferences::toJson() const {
    // Written by hand: QJsonObject would sort the keys.
    QByteArray out = "{";
    // Key and value go in unescaped, so the value has to be finished JSON text already.
    const auto add = [&out](const char* key, const QByteArray& value) {
        // A size of 1 is the opening brace alone, so the first pair gets no comma and each later
        // one does.
        if (out.size() > 1)
            out += ',';
        out += '"';
        out += key;
        out += "\":";
        out += value;
    };
    add("quitGuard", boolText(quitGuard));
    add("closeGuard", boolText(closeGuard));
    add("guardExceptions", arrayText(guardExceptions));
    add("finderKeys", boolText(finderKeys));
    add("sideButtons", boolText(sideButtons));
    add("hyperKey", boolText(hyperKey));
    add("linearMouse", boolText(linearMouse));
    add("middleClick", boolText(middleClick));
    add("dockPreviews", boolText(dockPreviews));
    // Quoted by hand, which works because the action names are plain letters.
    add("dockClick", '"' + dockClickName(dockClick).toLatin1() + '"');
    add("quitOnClose", arrayText(quitOnClose));
    out += '}';
    return out;
}

std::optional<InputTweaksPreferences> InputTweaksPreferences::fromJson(const QByteArray& data) {
    const QJsonDocument document = QJsonDocument::fromJson(data);
    // Empty text, broken JSON and a top-level array all end here; an empty object gives the
    // defaults.
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    InputTweaksPreferences preferences;
    readBool(object, "quitGuard", preferences.quitGuard);
    readBool(object, "closeGuard", preferences.closeGuard);
    readSet(object, "guardExceptions", preferences.guardExceptions);
    readBool(object, "finderKeys", preferences.finderKeys);
    readBool(object, "sideButtons", preferences.sideButtons);
    readBool(object, "hyperKey", preferences.hyperKey);
    readBool(object, "linearMouse", preferences.linearMouse);
    readBool(object, "middleClick", preferences.middleClick);
    readBool(object, "dockPreviews", preferences.dockPreviews);
    const QString click = object.value(QLatin1String("dockClick")).toString();
    // A missing, non-text or unknown name matches none of these and keeps the default. A new
    // action has to be added to this list, or it would be stored but not read back.
    for (DockClickAction action : {DockClickAction::off, DockClickAction::hide, DockClickAction::minimize})
        if (click == dockClickName(action))
            preferences.dockClick = action;
    readSet(object, "quitOnClose", preferences.quitOnClose);
    return preferences;
}

} // namespace talvorn
