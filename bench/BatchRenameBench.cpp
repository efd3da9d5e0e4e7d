// Batch rename of 200 files in the build tree's filesystem: the preview, the apply with its record
// written and synced before and after every file, and the undo from that record. Each timed pass
// renames forward and back, so the folder is the same at every iteration.
#include "TALVORN/files/rename/BatchRenameEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace talvorn::files;

struct Batch {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/rename-bench-XXXXXX")};
    QStringList paths;
    BatchRenameEngine engine{RenameRecordStore(dir.path() + QStringLiteral("/state/LastRename.json")),
                             std::make_unique<SystemRenameFiles>()};
    RenameOptions options;

    Batch() {
        QDir().mkpath(dir.path() + QStringLiteral("/Photos"));
        for (int index = 0; index < 200; ++index) {
            const QString path = dir.path() + QStringLiteral("/Photos/IMG_%1.jpg").arg(index, 4, 10, QLatin1Char('0'));
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write("picture");
            paths.append(path);
        }
        options.prefix = QStringLiteral("Trip ");
        options.numbering = RenameNumbering::suffix;
    }
};

void Preview200(benchmark::State& state) {
    Batch batch;
    for (auto _ : state)
        benchmark::DoNotOptimize(batch.engine.preview(batch.paths, batch.options));
}
BENCHMARK(Preview200)->Unit(benchmark::kMillisecond);

void ApplyAndUndo200(benchmark::State& state) {
    Batch batch;
    for (auto _ : state) {
        state.PauseTiming();
        const auto preview = batch.engine.preview(batch.paths, batch.options);
        state.ResumeTiming();
        const auto applied = batch.engine.apply(*preview);
        const auto undone = batch.engine.undo(*applied);
        state.PauseTiming();
        if (!applied || !undone || undone->hasOpenItems())
            state.SkipWithError("the batch did not go forward and back");
        (void)batch.engine.clearRecord();
        state.ResumeTiming();
    }
}
BENCHMARK(ApplyAndUndo200)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
