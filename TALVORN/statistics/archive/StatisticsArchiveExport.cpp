#include "TALVORN/statistics/archive/StatisticsArchiveExport.h"

#include "TALVORN/statistics/archive/ExportFormatting.h"
#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"

#include <QStringList>

namespace talvorn {

QString archiveCSVText(const QList<StatisticsArchivePoint>& points) {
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
