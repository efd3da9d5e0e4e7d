/*
 * Converts a list of battery points to compact JSON and back, and checks a list against the
 * format's rules. encode writes without checking, and decode looks at structure, size and the
 * parsing of single points. The version number and the time order are judged by isValid, which
 * neither of them calls.
 */
#include "TALVORN/power/battery/BatteryHistoryFile.h"

#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <limits>

namespace talvorn {

// Times must rise strictly, so two points at the same moment make the whole list invalid. An empty
// list passes.
bool BatteryHistoryFile::isValid(int version, const QList<BatteryHistoryPoint>& points) {
    if (version != 1 || points.size() > mostPoints)
        return false;
    for (qsizetype i = 0; i < points.size(); ++i) {
        if (!points[i].isPlausible())
            return false;
        if (i > 0 && !(points[i - 1].sample.capturedAt < points[i].sample.capturedAt))
            return false;
    }
    return true;
}

QByteArray BatteryHistoryFile::encode() const {
    QJsonArray array;
    for (const BatteryHistoryPoint& point : points)
        array.append(point.toJson());
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version}, {QStringLiteral("points"), array}})
        .toJson(QJsonDocument::Compact);
}

std::expected<BatteryHistoryFile, RecordError> BatteryHistoryFile::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    TALVORN_JSON_FIELD(version, json::requiredInteger(*object, QStringLiteral("version")));
    const QJsonValue pointsValue = object->value(QStringLiteral("points"));
    if (!pointsValue.isArray())
        return std::unexpected(RecordError{QStringLiteral("The battery history has no list of points.")});
    const QJsonArray array = pointsValue.toArray();
    // Tested before the loop, so an oversized list is refused without parsing its points.
    if (array.size() > mostPoints)
        return std::unexpected(RecordError{QStringLiteral("The battery history holds too many points.")});
    BatteryHistoryFile file;
    // A version that does not fit an int becomes 0, which isValid refuses. A plain cast could wrap
    // 4294967297 round to 1 and let it pass.
    file.version = version < std::numeric_limits<int>::min() || version > std::numeric_limits<int>::max() ? 0 : int(version);
    file.points.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isObject())
            return std::unexpected(RecordError{QStringLiteral("A battery history point is not an object.")});
        auto point = BatteryHistoryPoint::fromJson(value.toObject());
        if (!point)
            return std::unexpected(point.error());
        file.points.append(std::move(*point));
    }
    return file;
}

} // namespace talvorn
