/*
 * Converts the media settings to and from a compact JSON object; reading is strict and gives
 * nothing instead of filling in defaults.
 */
#include "TALVORN/devices/media/MediaPreferences.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace talvorn {

QByteArray MediaPreferences::toJson() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), double(version)},
                                     {QStringLiteral("showsNowPlaying"), showsNowPlaying}})
        .toJson(QJsonDocument::Compact);
}

std::optional<MediaPreferences> MediaPreferences::fromJson(const QByteArray& data) {
    // Checked before parsing, so oversized data costs no parsing work.
    if (data.size() > maximumBytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(data);
    if (!document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QStringLiteral("version"));
    const QJsonValue shows = object.value(QStringLiteral("showsNowPlaying"));
    if (!version.isDouble() || !shows.isBool())
        return std::nullopt;
    // JSON numbers arrive as doubles. 1.5 fails the floor test and 1e18 the range test, which also
    // keeps the cast to qint64 defined; 2 passes.
    const double number = version.toDouble();
    if (number != std::floor(number) || std::abs(number) > 9.0e15)
        return std::nullopt;
    return MediaPreferences{static_cast<qint64>(number), shows.toBool()};
}

} // namespace talvorn
