// The statistics archive's file work once it is full: every metric and source filled, through the
// guarded store on a real folder. A rolling save is what the archive pays every five minutes once it
// is full: the oldest point goes, a new one comes, the archive is saved. Run it long enough to take in
// the rare whole writes (`--benchmark_min_time=20`); "bytes" is what the save hands to write() (the
// process's wchar), "whole" the share of saves that wrote the whole file.
#include "TALVORN/statistics/archive/StatisticsArchiveFile.h"
#include "TALVORN/statistics/archive/StatisticsArchiveMetric.h"
#include "TALVORN/statistics/archive/StatisticsArchiveStore.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <benchmark/benchmark.h>
#include <sys/stat.h>

namespace {

using namespace talvorn;

const QDateTime firstStart(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());

StatisticsArchivePoint fullPoint(qint64 index) {
    StatisticsArchivePoint point;
    point.id = QUuid::createUuid();
    point.start = firstStart.addSecs(index * 300);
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
                               {QStringLiteral("Sensor Temperature"), QStringLiteral("hwmon:k10temp Tctl")},
                               {QStringLiteral("Fan Speed"), QStringLiteral("hwmon:Fan 1")}};
    return point;
}

// The bytes this process has handed to write() so far.
qint64 writtenBytes() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

quint64 inodeOf(const QString& path) {
    struct stat status {};
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? quint64(status.st_ino) : 0;
}

void BM_StatisticsArchiveRollingSave(benchmark::State& state) {
    QTemporaryDir directory;
    const qint64 count = state.range(0);
    QList<StatisticsArchivePoint> points;
    for (qint64 i = 0; i < count; ++i)
        points.append(fullPoint(i));
    StatisticsArchiveStore store;
    if (!store.openFolderNow(*LocalHistoryStore::makeBookmark(directory.path())) || !store.saveNow(points)) {
        state.SkipWithError("the archive could not be set up");
        return;
    }
    const QString file = directory.path() + QLatin1Char('/') + StatisticsArchiveFile::fileName;
    qint64 next = count;
    qint64 wholeWrites = 0;
    quint64 inode = inodeOf(file);
    const qint64 bytesBefore = writtenBytes();
    for (auto _ : state) {
        state.PauseTiming();
        points.removeFirst();
        points.append(fullPoint(next++));
        state.ResumeTiming();
        if (!store.saveNow(points))
            state.SkipWithError("the archive was not saved");
        state.PauseTiming();
        if (const quint64 now = inodeOf(file); now != inode) {
            ++wholeWrites;
            inode = now;
        }
        state.ResumeTiming();
    }
    state.counters["bytes"] = benchmark::Counter(double(writtenBytes() - bytesBefore), benchmark::Counter::kAvgIterations);
    state.counters["whole"] = benchmark::Counter(double(wholeWrites), benchmark::Counter::kAvgIterations);
}
// 10,000 points is the archive's cap; 8,640 is thirty days at one point per five minutes.
BENCHMARK(BM_StatisticsArchiveRollingSave)->Arg(StatisticsArchiveFile::mostPoints)->Arg(8640)->Unit(benchmark::kMillisecond);

// Opening pays for the journal: the full archive read with a journal close to its bound (the most
// records opening ever replays before the next whole write).
void BM_StatisticsArchiveOpenWithFullJournal(benchmark::State& state) {
    QTemporaryDir directory;
    QList<StatisticsArchivePoint> points;
    for (qint64 i = 0; i < StatisticsArchiveFile::mostPoints; ++i)
        points.append(fullPoint(i));
    const QByteArray bookmark = *LocalHistoryStore::makeBookmark(directory.path());
    StatisticsArchiveStore writer;
    if (!writer.openFolderNow(bookmark) || !writer.saveNow(points)) {
        state.SkipWithError("the archive could not be set up");
        return;
    }
    const QString journal = directory.path() + QLatin1Char('/') + StatisticsArchiveFile::journalName;
    qint64 next = points.size();
    while (QFileInfo(journal).size() < StatisticsArchiveStore::journalBound - 4096) {
        points.removeFirst();
        points.append(fullPoint(next++));
        if (!writer.saveNow(points)) {
            state.SkipWithError("the archive was not saved");
            return;
        }
    }
    state.counters["records"] = double(next - StatisticsArchiveFile::mostPoints);
    for (auto _ : state) {
        StatisticsArchiveStore reader;
        const auto opened = reader.openFolderNow(bookmark);
        if (!opened || opened->size() != points.size())
            state.SkipWithError("the archive did not open to what was saved");
    }
}
BENCHMARK(BM_StatisticsArchiveOpenWithFullJournal)->Unit(benchmark::kMillisecond);

} // namespace
