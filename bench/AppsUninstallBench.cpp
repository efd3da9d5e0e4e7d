// The Uninstaller's measurement of a location at its entry limit, and the Apps page's lists over 2,000
// apps as they are recomputed for every keystroke of a search.
#include "TALVORN/apps/page/AppsPageLists.h"
#include "TALVORN/apps/uninstaller/UninstallMeasurer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

// Times UninstallMeasurer on a folder tree made on disk, and the three AppsPageLists functions on
// applications made in memory. Each benchmark prepares its data once, outside the timed loop, and
// the loop only reads it. The program has its own main so that a QCoreApplication exists before
// any benchmark runs.
void measureAtTheEntryLimit(benchmark::State& state) {
    QTemporaryDir root;
    const QString location = root.path() + "/org.example.Editor";
    for (int folder = 0; folder < 100; ++folder) {
        const QString path = location + QStringLiteral("/d%1").arg(folder);
        QDir().mkpath(path);
        // The location, its 100 folders and 29,899 files: 30,000 entries.
        for (int file = 0; file < (folder == 99 ? 298 : 299); ++file) {
            // The files stay empty: the number of entries is what counts here, 99 * 299 + 298 =
            // 29,899 files.
            QFile made(path + QStringLiteral("/f%1").arg(file));
            made.open(QIODevice::WriteOnly);
        }
    }
    UninstallMeasurer::Environment environment;
    environment.isMountPoint = [](const QByteArray&) { return false; };
    const UninstallMeasurer measurer(environment);
    for (auto _ : state) {
        // The time limit is worked out again for each pass, so it lies equally far ahead however
        // long the earlier passes took.
        auto tree = measurer.measure(root.path(), "org.example.Editor", UninstallFiles::boottimeNow() + 60'000'000'000);
        if (!tree || tree->entries != 30'000)
            state.SkipWithError("the measurement did not reach 30,000 entries");
        benchmark::DoNotOptimize(tree);
    }
}
BENCHMARK(measureAtTheEntryLimit)->Unit(benchmark::kMillisecond);

void pageListsPerKeystroke(benchmark::State& state) {
    QList<InstalledApplication> apps;
    AppsPageLists::Facts facts;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < 2000; ++i) {
        InstalledApplication app;
        app.name = QStringLiteral("Application %1 Café").arg(i);
        app.bundleID = QStringLiteral("org.example.App%1").arg(i);
        app.url = QUrl::fromLocalFile("/home/u/.local/share/applications/" + app.bundleID + ".desktop");
        apps.append(app);
        // The two values run in opposite orders: app 0 has 0 and today, app 1999 has 1,999,000 and
        // a date 1,999 days back.
        facts.insert(app.id(), AppFacts{qint64(i) * 1000, now.addDays(-i), std::nullopt});
    }
    // The names are spelled with é and the queries with a plain e, so from "cafe" on, comparing
    // bare characters would match nothing.
    const QStringList keystrokes{"c", "ca", "caf", "cafe", "cafe 1", "cafe 19"};
    int turn = 0;
    for (auto _ : state) {
        // The queries repeat in turn, the seventh pass being "c" again, so the reported time is an
        // average over short and long ones.
        const QString query = keystrokes[turn++ % keystrokes.size()];
        benchmark::DoNotOptimize(AppsPageLists::search(apps, query));
        benchmark::DoNotOptimize(AppsPageLists::recentlyUsed(apps, facts));
        benchmark::DoNotOptimize(AppsPageLists::largest(apps, facts));
    }
}
BENCHMARK(pageListsPerKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
