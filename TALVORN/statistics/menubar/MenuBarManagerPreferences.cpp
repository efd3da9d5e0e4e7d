/*
 * Turns the settings into compact JSON and back; reading falls back to the member defaults instead
 * of failing. The key names are spelled out in both methods and have to stay the same in each, or
 * a stored choice is read as its default.
 */
#include "TALVORN/statistics/menubar/MenuBarManagerPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace talvorn {

QByteArray MenuBarManagerPreferences::toJson() const {
    const QJsonObject object{{QStringLiteral("enabled"), enabled},
                             {QStringLiteral("hideAgain"), hideAgain},
                             {QStringLiteral("hideAfterSeconds"), hideAfterSeconds},
                             {QStringLiteral("showOnHover"), showOnHover},
                             {QStringLiteral("alwaysHidden"), alwaysHidden},
                             {QStringLiteral("showsDividers"), showsDividers}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

MenuBarManagerPreferences MenuBarManagerPreferences::fromJson(const QByteArray& data) {
    MenuBarManagerPreferences preferences;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return preferences;
    const QJsonObject object = document.object();
    // A value such as 1 or "true" is not a JSON boolean and leaves the field at its default.
    const auto flag = [&object](const char* name, bool& field) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isBool())
            field = value.toBool();
    };
    flag("enabled", preferences.enabled);
    flag("hideAgain", preferences.hideAgain);
    flag("showOnHover", preferences.showOnHover);
    flag("alwaysHidden", preferences.alwaysHidden);
    flag("showsDividers", preferences.showsDividers);
    const QJsonValue wait = object.value(QStringLiteral("hideAfterSeconds"));
    if (wait.isDouble() && std::isfinite(wait.toDouble())) {
        // Held to the range before the cast, so a huge number cannot overflow it: 0 gives 3, 4.9
        // gives 4 and 500 gives 120.
        const double seconds = std::clamp(wait.toDouble(), double(shortestWait), double(longestWait));
        preferences.hideAfterSeconds = qint64(std::trunc(seconds));
    }
    return preferences;
}

} // namespace talvorn
