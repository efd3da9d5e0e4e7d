// The settings store's costs that the launch and every toggle pay: opening a full database, saving a
// switch beside a large record, saving the launch counter.
#include "BenchFailure.h"
#include "platform/defaults/DefaultsSqlite.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using talvorn::platform::DefaultsSqlite;

// With aggregates only, the report shows the mean, median and spread of the ten repetitions
// instead of ten separate lines.
constexpr int benchRepetitions = 10;
// Not one of the 300 keys below, so the first write adds it to the shared database.
const QString launchCounterKey = QStringLiteral("talvorn.unfinishedLaunches.v1");

// 300 keys of about 4 MiB in all: one 2 MiB record, 99 records of 21 KiB, and 200 small values of
// every other kind, as a domain that has grown over years of use.
QString fullDatabaseFolder() {
    // Static, so the database is built on the first call and shared by later ones. It must stand
    // before `written`, whose initializer uses its path.
    static QTemporaryDir folder;
    static const bool written = [] {
        DefaultsSqlite defaults(folder.path());
        QVariantMap domain;
        domain.insert(QStringLiteral("talvorn.large.record.v1"), QByteArray(2 * 1024 * 1024, 'r'));
        // 99 records of 21 KiB make about 2 MiB, which with the large record gives the 4 MiB. The
        // fill letter wraps after 26 records: record 27 holds 'b'.
        for (int i = 0; i < 99; ++i)
            domain.insert(QStringLiteral("talvorn.record.%1.v1").arg(i),
                          QByteArray(21 * 1024, char('a' + i % 26)));
        for (int i = 0; i < 200; ++i) {
            const QString key = QStringLiteral("talvorn.small.%1").arg(i);
            // Forty keys fall to each kind. The booleans have i = 0, 5, 10 and so on, so they
            // alternate between true and false.
            switch (i % 5) {
            case 0:
                domain.insert(key, i % 2 == 0);
                break;
            case 1:
                domain.insert(key, qint64(i));
                break;
            case 2:
                domain.insert(key, QStringLiteral("value %1").arg(i));
                break;
            case 3:
                domain.insert(key, QVariantList{qint64(i), QStringLiteral("x"), 0.5});
                break;
            default:
                domain.insert(key, QVariantMap{{QStringLiteral("n"), qint64(i)}});
                break;
            }
        }
        defaults.setPersistentDomain(domain);
        // 1 + 99 + 200 keys must be present, so two keys that collided would be noticed as well as
        // a failed save.
        return defaults.synchronize().has_value() && defaults.persistentDomain().size() == 300;
    }();
    if (!written)
        qFatal("The benchmark's settings database could not be written.");
    return folder.path();
}

void BM_DefaultsOpenAndLoad300Keys4MiB(benchmark::State& state) {
    // Fetched before the loop, so building the database is not timed.
    const QString folder = fullDatabaseFolder();
    for (auto _ : state) {
        // Constructed and destroyed within the iteration, so closing is part of the time too.
        DefaultsSqlite defaults(folder);
        benchmark::DoNotOptimize(defaults.persistentDomain().size());
    }
}
BENCHMARK(BM_DefaultsOpenAndLoad300Keys4MiB)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(benchRepetitions)
    ->ReportAggregatesOnly(true);

void BM_DefaultsWriteBoolBeside4MiBRecord(benchmark::State& state) {
    QTemporaryDir folder;
    DefaultsSqlite defaults(folder.path());
    defaults.setValue(QStringLiteral("talvorn.large.record.v1"), QByteArray(4 * 1024 * 1024, 'r'));
    bool flag = false;
    for (auto _ : state) {
        // Flipped first, so each write changes the stored value.
        flag = !flag;
        defaults.setValue(QStringLiteral("talvorn.flag"), flag);
    }
    // Runs after the timed loop. It tells whether the writes were saved, so times of failed writes
    // are not taken for results.
    if (!defaults.synchronize())
        talvorn::bench::endRun("The writes were not saved.");
}
BENCHMARK(BM_DefaultsWriteBoolBeside4MiBRecord)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(benchRepetitions)
    ->ReportAggregatesOnly(true);

void BM_DefaultsWriteLaunchCounter(benchmark::State& state) {
    // Opened once, outside the timing, on the folder that the loading benchmark also uses.
    DefaultsSqlite defaults(fullDatabaseFolder());
    qint64 launches = 0;
    // Writes 1, 2, 3, 0 and then 1 again, so neighbouring writes in a run always differ.
    for (auto _ : state)
        defaults.setValue(launchCounterKey, ++launches % 4);
    if (!defaults.synchronize())
        talvorn::bench::endRun("The writes were not saved.");
}
BENCHMARK(BM_DefaultsWriteLaunchCounter)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(benchRepetitions)
    ->ReportAggregatesOnly(true);

} // namespace
