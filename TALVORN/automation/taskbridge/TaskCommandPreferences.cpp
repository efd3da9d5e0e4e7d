/*
 * Turns the terminal connection's stored choices into JSON bytes and back; toJson() writes a fixed
 * form, while fromJson() takes any JSON object with the four required keys in their types and
 * ignores other keys.
 */
#include "TALVORN/automation/taskbridge/TaskCommandPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace talvorn {

const QString TaskCommandPreferences::key = QStringLiteral("talvorn.tasks.commands.v1");

QByteArray TaskCommandPreferences::toJson() const {
    // Written by hand so the stored bytes keep record order and read back byte for byte.
    auto flag = [](bool value) {
        return value ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    };
    // QJsonObject would sort the keys by name. The defaults give
    // {"version":1,"enabled":false,"keepAwake":false,"includesWorkingFolder":false}.
    return QByteArrayLiteral("{\"version\":") + QByteArray::number(version) +
           QByteArrayLiteral(",\"enabled\":") + flag(enabled) + QByteArrayLiteral(",\"keepAwake\":") +
           flag(keepAwake) + QByteArrayLiteral(",\"includesWorkingFolder\":") + flag(includesWorkingFolder) +
           '}';
}

std::optional<TaskCommandPreferences> TaskCommandPreferences::fromJson(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue enabled = object.value(QLatin1String("enabled"));
    const QJsonValue keepAwake = object.value(QLatin1String("keepAwake"));
    const QJsonValue folder = object.value(QLatin1String("includesWorkingFolder"));
    if (!version.isDouble() || !enabled.isBool() || !keepAwake.isBool() || !folder.isBool())
        return std::nullopt;
    const double number = version.toDouble();
    // The range is tested first because converting a double that does not fit an int is undefined.
    // The second test turns away fractions: 1.5 becomes 1 and no longer compares equal. Any whole
    // number in range is accepted, so a caller that cares about the version has to compare it
    // itself.
    if (!(number >= -1e9 && number <= 1e9) || number != double(int(number)))
        return std::nullopt;
    TaskCommandPreferences preferences;
    preferences.version = int(number);
    preferences.enabled = enabled.toBool();
    preferences.keepAwake = keepAwake.toBool();
    preferences.includesWorkingFolder = folder.toBool();
    return preferences;
}

} // namespace talvorn
