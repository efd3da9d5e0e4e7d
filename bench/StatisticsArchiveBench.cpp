// The statistics archive's heaviest file work: a save of the most points an archive holds, every
// metric and source filled, through the guarded store on a real folder.
#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

QList<StatisticsArchivePoint> fullArchive() {
    QList<StatisticsArchivePoint> points;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
    for (int i = 0; i < StatisticsArchiveFile::mostPoints; ++i) {
        StatisticsArchivePoint point;
        point.id = QUuid::createUuid();
        point.start = start.addSecs(qint64(i) * 300);
        for (const StatisticsArchiveMetric metric : allStatisticsArchiveMetrics()) {
            const auto range = acceptedRange(metric);
            const double top = std::min(range.upper, 1.0e9);
            const double low = range.lower + (top - range.lower) * 0.1234567;
            const double high = range.lower + (top - range.lower) * 0.9876543;
            point.metrics.insert(rawValue(metric), {(low + high) / 2.0 + 1.0 / 3.0, low, high, 150, 299.998});
        }
        point.network = QStringLiteral("2:wlp0s20f3");
        point.disk = QStringLiteral("Samsung SSD 980 PRO 1TB · nvme0n1 [259:0]");
        point.hardwareSources =
            QMap<QString, QString>{{QStringLiteral("GPU"), QStringLiteral("Radeon [1]")},
                                   {QStringLiteral("Sensor Temperature"), QStringLiteral("SMC:TC0P")},
                                   {QStringLiteral("Fan Speed"), QStringLiteral("SMC:F0Ac")}};
        points.append(point);
    }
    return points;
}

void BM_StatisticsArchiveSave(benchmark::State& state) {
    QTemporaryDir directory;
    const QList<StatisticsArchivePoint> points = fullArchive();
    StatisticsArchiveStore store;
    (void)store.openFolderNow(*LocalHistoryStore::makeBookmark(directory.path()));
    for (auto _ : state) {
        if (!store.saveNow(points))
            state.SkipWithError("the archive was not saved");
    }
}
BENCHMARK(BM_StatisticsArchiveSave)->Unit(benchmark::kMillisecond);

} // namespace
