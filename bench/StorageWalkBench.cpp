// A storage pass over a generated tree of 200,000 entries and the explorer's measure of the same tree,
// warm (the tree is walked once before timing), with `du -sx` on it beside them for scale. Peak
// memory of the process is reported as a counter.
#include "TALVORN/files/storage/FolderExplorerModel.h"
#include "TALVORN/files/storage/StorageScanner.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// 2,000 folders of 99 files each: 200,000 entries, in the build tree's filesystem.
QString tree() {
    static QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/storage-bench-XXXXXX"));
    static bool made = false;
    if (!made) {
        for (int folder = 0; folder < 2'000; ++folder) {
            const QString path = dir.path() + QStringLiteral("/f%1/g%2").arg(folder % 40).arg(folder);
            QDir().mkpath(path);
            for (int file = 0; file < 99; ++file) {
                QFile out(path + QStringLiteral("/x%1").arg(file));
                out.open(QIODevice::WriteOnly);
                out.write("data", file % 3 == 0 ? 4 : 0);
            }
        }
        made = true;
        talvorn::StorageScanner::walk(dir.path(), [](const QString&, qint64, const QString&) {});
    }
    return dir.path();
}

void reportPeak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = double(usage.ru_maxrss) / 1024.0;
}

void StoragePass(benchmark::State& state) {
    talvorn::StorageSpot spot;
    spot.id = QStringLiteral("caches");
    spot.title = QStringLiteral("App caches");
    spot.group = talvorn::StorageSpot::Group::caches;
    spot.paths = {tree()};
    const talvorn::StorageScanner scanner;
    for (auto _ : state)
        benchmark::DoNotOptimize(scanner.scan({spot}, false, {}));
    reportPeak(state);
}
BENCHMARK(StoragePass)->Unit(benchmark::kMillisecond);

void ExplorerMeasure(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(talvorn::FolderSizeScanner::scan(tree(), {}));
    reportPeak(state);
}
BENCHMARK(ExplorerMeasure)->Unit(benchmark::kMillisecond);

void DuBeside(benchmark::State& state) {
    for (auto _ : state) {
        QProcess du;
        du.start(QStringLiteral("du"), {QStringLiteral("-sx"), tree()});
        du.waitForFinished(-1);
    }
}
BENCHMARK(DuBeside)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
