/*
 * Turns archive points into comma-separated text in two passes. The first folds the parts of a
 * split interval into one point, using a text key made from the start and the sources. The second
 * walks the folded points metric by metric and appends a row for each key the metric table knows.
 * The folding works on copies, so the caller's points stay as they were.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveExport.h"

#include "TALVORN/kit/ExportFormatting.h"
#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"

#include <QHash>
#include <QStringList>
#include <algorithm>

namespace talvorn {

namespace {

// Points of one interval from the same sources, as a save or a restart leaves them (the open point is
// written, and the rest of its interval goes into another), summed into one: one row per interval and
// metric in the file, its mean weighted by the seconds each part covered.
QList<StatisticsArchivePoint> joinedIntervals(const QList<StatisticsArchivePoint>& points) {
    QList<StatisticsArchivePoint> joined;
    QHash<QString, qsizetype> byInterval;
    for (const StatisticsArchivePoint& point : points) {
        // The start goes in as milliseconds since the epoch, so equal instants match whatever time
        // zone they are held in. An absent network or disk becomes the \x01 mark, which keeps it
        // apart from an empty text.
        QString key = QString::number(point.start.toMSecsSinceEpoch()) + QLatin1Char('\n') +
                      point.network.value_or(QStringLiteral("\x01")) + QLatin1Char('\n') +
                      point.disk.value_or(QStringLiteral("\x01"));
        // A different source label gives a different key, so readings from two sources are not
        // averaged together. QMap iterates in key order, so equal maps give equal text. An absent
        // map and an empty one both add nothing and therefore join.
        if (point.hardwareSources) {
            for (auto it = point.hardwareSources->cbegin(); it != point.hardwareSources->cend(); ++it)
                key += QLatin1Char('\n') + it.key() + QLatin1Char('=') + it.value();
        }
        const auto found = byInterval.constFind(key);
        // The first part seen keeps its place, id and sources, and later parts are folded into it.
        // The hash holds an index because appending may move the elements of the list.
        if (found == byInterval.cend()) {
            byInterval.insert(key, joined.size());
            joined.append(point);
            continue;
        }
        StatisticsArchivePoint& into = joined[*found];
        for (auto it = point.metrics.cbegin(); it != point.metrics.cend(); ++it) {
            const auto existing = into.metrics.find(it.key());
            // A metric that only the later part measured is taken over whole, as there is nothing
            // to weigh it against.
            if (existing == into.metrics.end()) {
                into.metrics.insert(it.key(), it.value());
                continue;
            }
            StatisticsAggregate& a = *existing;
            const StatisticsAggregate& b = it.value();
            const double covered = a.coveredSeconds + b.coveredSeconds;
            // Must run before coveredSeconds is overwritten below, since it needs the old weight.
            // A mean of 20 over 100 s and one of 50 over 200 s give (2000 + 10000) / 300 = 40.
            // With no covered time at all the first mean stays, which avoids dividing by zero.
            if (covered > 0)
                a.mean = (a.mean * a.coveredSeconds + b.mean * b.coveredSeconds) / covered;
            a.minimum = std::min(a.minimum, b.minimum);
            a.maximum = std::max(a.maximum, b.maximum);
            a.samples += b.samples;
            a.coveredSeconds = covered;
        }
    }
    return joined;
}

} // namespace

// An empty list gives the header line alone.
QString archiveCSVText(const QList<StatisticsArchivePoint>& allPoints) {
    const QList<StatisticsArchivePoint> points = joinedIntervals(allPoints);
    static const QString lineEnd = QStringLiteral("\r\n");
    QString text =
        QStringLiteral("start_utc,bin_seconds,metric,unit,time_weighted_mean,minimum,maximum,samples,"
                       "covered_seconds,network_identity,disk_identity,hardware_source") +
        lineEnd;
    for (const StatisticsArchivePoint& point : points) {
        const QString start = csvTimestamp(point.start);
        const QString network = csvField(point.network);
        const QString disk = csvField(point.disk);
        // QMap iterates its keys in code-unit order, the order the lines of a point are written in.
        for (auto it = point.metrics.cbegin(); it != point.metrics.cend(); ++it) {
            // A key outside the metric table has no unit to print, so it gets no row.
            const auto metric = statisticsArchiveMetric(it.key());
            if (!metric)
                continue;
            const StatisticsAggregate& a = it.value();
            std::optional<QString> source;
            if (point.hardwareSources) {
                const auto found = point.hardwareSources->constFind(it.key());
                if (found != point.hardwareSources->cend())
                    source = *found;
            }
            // The order must match the header's twelve columns, as nothing else ties a value to
            // its name.
            const QStringList fields{start,
                                     QStringLiteral("300"),
                                     csvField(it.key()),
                                     exportUnit(*metric),
                                     formatExportNumber(a.mean),
                                     formatExportNumber(a.minimum),
                                     formatExportNumber(a.maximum),
                                     QString::number(a.samples),
                                     formatExportNumber(a.coveredSeconds),
                                     network,
                                     disk,
                                     csvField(source)};
            text += fields.join(QLatin1Char(',')) + lineEnd;
        }
    }
    return text;
}

} // namespace talvorn
