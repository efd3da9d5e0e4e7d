/*
 * Checks archive points and converts them to and from JSON. Writing rounds the numbers to keep the
 * text short, then clamps them so that rounding cannot push a valid measure out of its range.
 * Reading checks that fields are present and of the right type, and stops at the first error.
 * Ranges, known keys and size limits are left to isValid, so a point that was read without error
 * may still be invalid.
 */
#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"

#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"
#include "shared/JsonFields.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

// The first two limits count map entries, and the four below them count UTF-8 bytes.
constexpr qsizetype mostMetrics = 16;
constexpr qsizetype mostSources = 16;
constexpr qsizetype longestSourceKey = 100;
constexpr qsizetype longestSourceLabel = 400;
constexpr qsizetype longestNetwork = 100;
constexpr qsizetype longestDisk = 400;
// Reference seconds beyond this are no date anyone measured; refused before they become milliseconds.
constexpr double farthestStartSeconds = 1.0e12;

// Bytes can outnumber the characters of a QString: "é" as one character has size 1 there but takes
// 2 bytes here.
qsizetype utf8Length(const QString& text) {
    return text.toUtf8().size();
}

// Rounds to nine significant digits by way of text, so 12.3456789012 becomes 12.3456789. Zero and
// non-finite values are returned untouched.
double significant(double value) {
    if (!std::isfinite(value) || value == 0)
        return value;
    return QString::number(value, 'g', 9).toDouble();
}

// Rounding can step over a limit. The upper limit of 2 to the 64th, 18446744073709551616, rounds
// up to 1.84467441e19, and without the clamp the saved value would be refused when it is read and
// tested again.
double written(double value, const StatisticsArchiveMetricRange& range) {
    return std::clamp(significant(value), range.lower, range.upper);
}

} // namespace

bool StatisticsArchivePoint::isValid(const QString& key, const StatisticsAggregate& aggregate) {
    const auto metric = statisticsArchiveMetric(key);
    if (!metric)
        return false;
    const StatisticsAggregate& a = aggregate;
    if (!std::isfinite(a.mean) || !std::isfinite(a.minimum) || !std::isfinite(a.maximum) ||
        !std::isfinite(a.coveredSeconds))
        return false;
    // The mean needs no range test of its own, since the check below places it between two
    // accepted values. A covered time of zero or a count of zero is refused there too, as it would
    // mean that nothing was measured.
    if (!isAccepted(*metric, a.minimum) || !isAccepted(*metric, a.maximum))
        return false;
    return a.minimum <= a.mean && a.mean <= a.maximum && a.coveredSeconds > 0 &&
           a.coveredSeconds <= mostCoveredSeconds && a.samples >= 1 && a.samples <= mostSamples;
}

// A point with no metric is invalid, and one bad metric makes the whole point invalid. The id is
// not looked at here, because distinct ids can be judged only across a list.
bool StatisticsArchivePoint::isValid() const {
    if (!start.isValid() || metrics.isEmpty() || metrics.size() > mostMetrics)
        return false;
    for (auto it = metrics.cbegin(); it != metrics.cend(); ++it) {
        if (!isValid(it.key(), it.value()))
            return false;
    }
    // Only the number and length of the sources are limited; their keys are not compared with the
    // metrics. An empty map passes.
    if (hardwareSources) {
        if (hardwareSources->size() > mostSources)
            return false;
        for (auto it = hardwareSources->cbegin(); it != hardwareSources->cend(); ++it) {
            if (utf8Length(it.key()) > longestSourceKey || utf8Length(it.value()) > longestSourceLabel)
                return false;
        }
    }
    return (!network || utf8Length(*network) <= longestNetwork) &&
           (!disk || utf8Length(*disk) <= longestDisk);
}

QJsonObject StatisticsArchivePoint::toJson() const {
    QJsonObject aggregates;
    for (auto it = metrics.cbegin(); it != metrics.cend(); ++it) {
        const StatisticsAggregate& a = it.value();
        const auto metric = statisticsArchiveMetric(it.key());
        // An unknown key cannot be in a valid point; it is written unrounded for the validity test to refuse.
        const StatisticsArchiveMetricRange range =
            metric ? acceptedRange(*metric) : StatisticsArchiveMetricRange{-HUGE_VAL, HUGE_VAL};
        // The rounded ends come first because the mean is then clamped between them.
        const double minimum = written(a.minimum, range);
        const double maximum = written(a.maximum, range);
        // The mean is held between the ends as written, not as measured, so the order that isValid
        // demands survives the rounding. The std::max keeps the clamp's bounds in order even when
        // a point has its maximum below its minimum. Covered time is rounded to milliseconds, but
        // values under 0.001 stay as they are: 0.0004 would otherwise become 0, which isValid
        // refuses.
        aggregates.insert(it.key(),
                          QJsonObject{{QStringLiteral("mean"),
                                       std::clamp(significant(a.mean), minimum, std::max(minimum, maximum))},
                                      {QStringLiteral("minimum"), minimum},
                                      {QStringLiteral("maximum"), maximum},
                                      {QStringLiteral("samples"), a.samples},
                                      {QStringLiteral("coveredSeconds"),
                                       std::isfinite(a.coveredSeconds) && a.coveredSeconds >= 0.001
                                           ? std::round(a.coveredSeconds * 1000.0) / 1000.0
                                           : a.coveredSeconds}});
    }
    QJsonObject object{{QStringLiteral("id"), json::uuidText(id)},
                       {QStringLiteral("start"), json::referenceSeconds(start)},
                       {QStringLiteral("metrics"), aggregates}};
    // Absent optional fields are left out rather than written as null or empty text, so an empty
    // network name stays distinct from none. An empty source map is likewise written as an empty
    // object and read back as an empty map.
    if (network)
        object.insert(QStringLiteral("network"), *network);
    if (disk)
        object.insert(QStringLiteral("disk"), *disk);
    if (hardwareSources) {
        QJsonObject sources;
        for (auto it = hardwareSources->cbegin(); it != hardwareSources->cend(); ++it)
            sources.insert(it.key(), it.value());
        object.insert(QStringLiteral("hardwareSources"), sources);
    }
    return object;
}

std::expected<StatisticsArchivePoint, RecordError>
StatisticsArchivePoint::fromJson(const QJsonObject& object) {
    TALVORN_JSON_FIELD(id, json::requiredUuid(object, QStringLiteral("id")));
    TALVORN_JSON_FIELD(startSeconds, json::requiredDouble(object, QStringLiteral("start")));
    // The finite test is needed as well, because a comparison with NaN is false and would let it
    // through. The limit holds in both directions, and 1.0e12 seconds are 1.0e15 milliseconds,
    // well within a signed 64-bit count.
    if (!std::isfinite(startSeconds) || std::fabs(startSeconds) > farthestStartSeconds)
        return std::unexpected(RecordError{QStringLiteral("A saved point starts at no usable time.")});
    // A missing field gives an undefined value, which is not an object either, so it ends in the
    // same error.
    const QJsonValue metricsValue = object.value(QStringLiteral("metrics"));
    if (!metricsValue.isObject())
        return std::unexpected(
            RecordError{QStringLiteral("The field \u201cmetrics\u201d is not an object.")});
    StatisticsArchivePoint point;
    point.id = id;
    point.start = json::dateFromReferenceSeconds(startSeconds);
    const QJsonObject aggregates = metricsValue.toObject();
    // Keys are taken as they stand, including ones the metric table does not know; isValid refuses
    // those later.
    for (auto it = aggregates.constBegin(); it != aggregates.constEnd(); ++it) {
        if (!it->isObject())
            return std::unexpected(RecordError{QStringLiteral("A saved measure is not an object.")});
        const QJsonObject a = it->toObject();
        TALVORN_JSON_FIELD(mean, json::requiredDouble(a, QStringLiteral("mean")));
        TALVORN_JSON_FIELD(minimum, json::requiredDouble(a, QStringLiteral("minimum")));
        TALVORN_JSON_FIELD(maximum, json::requiredDouble(a, QStringLiteral("maximum")));
        TALVORN_JSON_FIELD(samples, json::requiredInteger(a, QStringLiteral("samples")));
        TALVORN_JSON_FIELD(covered, json::requiredDouble(a, QStringLiteral("coveredSeconds")));
        point.metrics.insert(it.key(), StatisticsAggregate{mean, minimum, maximum, samples, covered});
    }
    TALVORN_JSON_FIELD(network, json::optionalString(object, QStringLiteral("network")));
    TALVORN_JSON_FIELD(disk, json::optionalString(object, QStringLiteral("disk")));
    point.network = network;
    point.disk = disk;
    const QJsonValue sourcesValue = object.value(QStringLiteral("hardwareSources"));
    // Missing and null both leave the sources absent. Anything else must be an object whose values
    // are all text, since a label of another type would turn silently into an empty string.
    if (!sourcesValue.isUndefined() && !sourcesValue.isNull()) {
        if (!sourcesValue.isObject())
            return std::unexpected(
                RecordError{QStringLiteral("The field \u201chardwareSources\u201d is not an object.")});
        QMap<QString, QString> sources;
        const QJsonObject sourceObject = sourcesValue.toObject();
        for (auto it = sourceObject.constBegin(); it != sourceObject.constEnd(); ++it) {
            if (!it->isString())
                return std::unexpected(RecordError{QStringLiteral("A hardware source is not text.")});
            sources.insert(it.key(), it->toString());
        }
        point.hardwareSources = std::move(sources);
    }
    return point;
}

QJsonArray StatisticsArchivePoint::toJson(const QList<StatisticsArchivePoint>& points) {
    QJsonArray array;
    for (const StatisticsArchivePoint& point : points)
        array.append(point.toJson());
    return array;
}

// One unreadable point fails the whole list, so the caller gets an error instead of a history with
// points missing. The order of the array is kept.
std::expected<QList<StatisticsArchivePoint>, RecordError> StatisticsArchivePoint::fromJson(const QJsonArray& array) {
    QList<StatisticsArchivePoint> points;
    points.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isObject())
            return std::unexpected(RecordError{QStringLiteral("A saved point is not an object.")});
        auto point = fromJson(value.toObject());
        if (!point)
            return std::unexpected(point.error());
        points.append(std::move(*point));
    }
    return points;
}

} // namespace talvorn
