#pragma once

#include "shared/RecordError.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>
#include <expected>
#include <optional>

namespace talvorn {

// One measure over the measured part of a five-minute interval.
struct StatisticsAggregate {
    // Each value weighs with the seconds it covered.
    double mean = 0;
    double minimum = 0;
    double maximum = 0;
    // Folded measurement segments; one that crosses a five-minute boundary counts in both intervals.
    qint64 samples = 0;
    double coveredSeconds = 0;

    friend bool operator==(const StatisticsAggregate&, const StatisticsAggregate&) = default;
};

// One five-minute summary of the archive. Several points may share a start: a point ends early when the
// network interface, disk or hardware sources change, and the next one records the new sources.
struct StatisticsArchivePoint {
    static constexpr double intervalSeconds = 300;
    static constexpr double mostCoveredSeconds = 300.01;
    static constexpr qint64 mostSamples = 1000;

    QUuid id;
    // A whole multiple of 300 seconds since 1970 UTC.
    QDateTime start;
    // Keyed by the metric's raw value.
    QMap<QString, StatisticsAggregate> metrics;
    // "<index>:<name>" of the interface whose rates the point holds.
    std::optional<QString> network;
    // "<name> · <kernel name> [<id>]" of the disk whose rates the point holds.
    std::optional<QString> disk;
    // Per hardware metric, the device or sensor that gave it; absent rather than empty.
    std::optional<QMap<QString, QString>> hardwareSources;

    friend bool operator==(const StatisticsArchivePoint&, const StatisticsArchivePoint&) = default;

    bool isValid() const;
    static bool isValid(const QString& key, const StatisticsAggregate& aggregate);

    // Numbers are written with as many digits as a chart or an export shows (nine significant, covered
    // seconds to the millisecond), kept inside their accepted range and in their order, so thirty days
    // of fully populated points stay well inside the history file's size limit.
    QJsonObject toJson() const;
    static std::expected<StatisticsArchivePoint, RecordError> fromJson(const QJsonObject& object);
    // A list of points, as the archive file and its journal keep them.
    static QJsonArray toJson(const QList<StatisticsArchivePoint>& points);
    static std::expected<QList<StatisticsArchivePoint>, RecordError> fromJson(const QJsonArray& array);
};

} // namespace talvorn
