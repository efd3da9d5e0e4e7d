/*
 * Converts the archive between its list of points and the bytes kept on disk, and tests the whole
 * for validity. Reading parses the main file first and then replays the journal's changes over its
 * points. Decoding checks structure, while isValid judges version, count and content, so a decoded
 * file still has to be passed through isValid.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"

#include "TALVORN/statistics/archive/StatisticsArchiveChange.h"
#include "shared/JsonFields.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <limits>

namespace talvorn {

bool StatisticsArchiveFile::isValid() const {
    if (version != 1 || points.size() > mostPoints)
        return false;
    // Collects the ids met so far, so a repeated id is found in one pass over the points.
    QSet<QUuid> ids;
    ids.reserve(points.size());
    for (const StatisticsArchivePoint& point : points) {
        if (!point.isValid() || ids.contains(point.id))
            return false;
        ids.insert(point.id);
    }
    return true;
}

QByteArray StatisticsArchiveFile::encode() const {
    return QJsonDocument(QJsonObject{{QStringLiteral("version"), version},
                                     {QStringLiteral("points"), StatisticsArchivePoint::toJson(points)}})
        .toJson(QJsonDocument::Compact);
}

std::expected<StatisticsArchiveFile, RecordError> StatisticsArchiveFile::decode(const QByteArray& bytes) {
    auto object = json::objectFrom(bytes);
    if (!object)
        return std::unexpected(object.error());
    TALVORN_JSON_FIELD(version, json::requiredInteger(*object, QStringLiteral("version")));
    const QJsonValue pointsValue = object->value(QStringLiteral("points"));
    if (!pointsValue.isArray())
        return std::unexpected(RecordError{QStringLiteral("The saved history has no list of points.")});
    auto points = StatisticsArchivePoint::fromJson(pointsValue.toArray());
    if (!points)
        return std::unexpected(points.error());
    StatisticsArchiveFile file;
    // A version that does not fit an int becomes 0, which isValid refuses. A plain narrowing could
    // turn 4294967297 into 1 and make an unknown format look like the known one.
    file.version = version < std::numeric_limits<int>::min() || version > std::numeric_limits<int>::max()
                       ? 0
                       : int(version);
    file.points = std::move(*points);
    return file;
}

std::expected<StatisticsArchiveFile, RecordError> StatisticsArchiveFile::decode(const QByteArray& bytes,
                                                                                const QList<QByteArray>& journal) {
    auto file = decode(bytes);
    if (!file)
        return file;
    // Each change is applied to the result of those before it, so the order matters. The first
    // record that cannot be decoded or applied fails the whole read, and no partly replayed list
    // is returned.
    for (const QByteArray& record : journal) {
        const auto change = StatisticsArchiveChange::decode(record);
        if (!change)
            return std::unexpected(change.error());
        if (auto applied = change->applyTo(file->points); !applied)
            return std::unexpected(applied.error());
    }
    return file;
}

} // namespace talvorn
