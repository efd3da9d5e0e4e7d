// The battery history at its cap: 10,000 saved readings (about 35 days at one per 300 seconds).
// Load is what opening the folder pays (read, decode and check the file); thinning is what every
// chart redraw pays; save is what each saved point pays (encode and write the whole file safely).
#include "TALVORN/power/battery/BatteryChartThinning.h"
#include "TALVORN/power/battery/BatteryHistoryFile.h"
#include "TALVORN/power/battery/BatteryHistoryArchive.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

// Builds the full list from the loop index alone, so each call gives the same readings apart from
// the random segment id. The remainders make neighbouring points differ: i = 85 gives 25 percent,
// 12085 mV and, as 85 % 3 is 1, neither charging nor external power.
QList<BatteryHistoryPoint> tenThousandPoints() {
    QList<BatteryHistoryPoint> points;
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
    // One id is made before the loop, so all points share a single segment.
    const QUuid segment = QUuid::createUuid();
    for (int i = 0; i < BatteryHistoryFile::mostPoints; ++i) {
        BatterySnapshot s;
        // The index is widened before multiplying, so the offset is worked out in 64 bits; the
        // last point, i = 9999, lies 2,999,700 seconds after the start.
        s.capturedAt = start.addSecs(qint64(i) * 300);
        s.percentage = 20 + i % 80;
        s.isCharging = i % 3 == 0;
        s.isPresent = true;
        s.isExternalPower = i % 3 == 0;
        s.sourceName = QStringLiteral("BAT0");
        s.voltageMillivolts = 12000 + i % 500;
        s.currentMilliamps = -1500 + i % 3000;
        s.cycles = 123;
        s.designCapacity = 5000;
        s.fullChargeCapacity = 4382;
        s.remainingCapacity = 2000 + i % 2000;
        s.capacitySource = QStringLiteral("BAT0 · charge_full");
        s.hardwareUpdatedAt = s.capturedAt;
        points.append({s, segment});
    }
    return points;
}

struct Folder {
    QTemporaryDir directory;
    QByteArray bookmark;
    // This initializer runs before the constructor body, so the list is already filled when it is
    // saved there.
    QList<BatteryHistoryPoint> points = tenThousandPoints();

    Folder() {
        bookmark = *LocalHistoryStore::makeBookmark(directory.path());
        // This archive only writes the file and is gone when the constructor ends; the load and
        // save benchmarks open their own on the same bookmark.
        BatteryHistoryArchive store;
        (void)store.openFolderNow(bookmark);
        (void)store.saveNow(points);
    }
};

// Built on the first call and shared by the three benchmarks; the temporary directory is removed
// when the static is destroyed at exit.
Folder& folder() {
    static Folder made;
    return made;
}

void BM_BatteryHistoryLoad(benchmark::State& state) {
    for (auto _ : state) {
        // A new archive for each iteration keeps anything held by the previous one out of the
        // load.
        BatteryHistoryArchive store;
        auto opened = store.openFolderNow(folder().bookmark);
        if (!opened || opened->size() != BatteryHistoryFile::mostPoints)
            state.SkipWithError("the history did not load");
        benchmark::DoNotOptimize(opened);
    }
}
BENCHMARK(BM_BatteryHistoryLoad)->Unit(benchmark::kMillisecond);

void BM_BatteryHistoryThin(benchmark::State& state) {
    for (auto _ : state) {
        auto thinned = thinnedForChart(folder().points);
        benchmark::DoNotOptimize(thinned);
    }
}
BENCHMARK(BM_BatteryHistoryThin)->Unit(benchmark::kMicrosecond);

void BM_BatteryHistorySave(benchmark::State& state) {
    // Opened once, outside the loop, so the timing covers saving and not the read that opening
    // does.
    BatteryHistoryArchive store;
    (void)store.openFolderNow(folder().bookmark);
    for (auto _ : state) {
        if (!store.saveNow(folder().points))
            state.SkipWithError("the history was not saved");
    }
}
BENCHMARK(BM_BatteryHistorySave)->Unit(benchmark::kMillisecond);

} // namespace
