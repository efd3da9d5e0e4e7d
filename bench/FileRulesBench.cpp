// File Rules over a folder of 1,000 entries in the build tree's filesystem: one simulation of a rule
// that matches 200 of them, and one watch pass through the engine and its saved book, which is what
// watching costs every 10 seconds.
#include "TALVORN/files/rules/FileRuleEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace talvorn::files;

// Each benchmark builds its own Folder before its timed loop, so making the files is not measured.
// dir is declared first, so its path exists when the constructor body runs, and its destructor
// deletes the whole tree at the end.
struct Folder {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/rules-bench-XXXXXX")};
    FileRule rule = FileRule::newRule();
    FileRuleFiles files;

    Folder() {
        QDir().mkpath(dir.path() + QStringLiteral("/Downloads"));
        QDir().mkpath(dir.path() + QStringLiteral("/Sorted"));
        // Indexes 0, 5, 10 up to 995 become PDFs, which gives 200 PDFs and 800 text files.
        // Simulate1000 checks for exactly that 200, so the two numbers must change together.
        for (int index = 0; index < 1000; ++index) {
            const QString extension = index % 5 == 0 ? QStringLiteral("pdf") : QStringLiteral("txt");
            QFile file(dir.path() + QStringLiteral("/Downloads/file-%1.%2").arg(index, 4, 10, QLatin1Char('0')).arg(extension));
            file.open(QIODevice::WriteOnly);
            file.write("content");
        }
        rule.name = QStringLiteral("Collect PDFs");
        rule.extensions = QStringLiteral("pdf");
        rule.source = *files.folderReference(dir.path() + QStringLiteral("/Downloads"));
        rule.destination = *files.folderReference(dir.path() + QStringLiteral("/Sorted"));
    }
};

void Simulate1000(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        const auto simulation = folder.files.simulate(folder.rule, {}, QDateTime::currentDateTime(), {});
        if (!simulation || simulation->matches().size() != 200)
            state.SkipWithError("the simulation did not find the 200 PDFs");
    }
}
BENCHMARK(Simulate1000)->Unit(benchmark::kMillisecond);

void WatchPass1000(benchmark::State& state) {
    Folder folder;
    // The book lies beside Downloads, not in it, so saving it leaves the rule's source folder at
    // 1,000 entries.
    auto store = std::make_shared<FileRuleStore>(folder.dir.path() + QStringLiteral("/FileRules"));
    FileRuleEngine engine(std::make_shared<FileRuleFiles>(), store);
    // Each future is waited for before the next step, so the rule is read back from the engine's
    // state only after the load and the save have finished.
    auto loaded = engine.load();
    loaded.waitForFinished();
    auto saved = engine.saveRule(folder.rule);
    saved.waitForFinished();
    const FileRule rule = engine.state().book.rules.first();
    for (auto _ : state) {
        auto pass = engine.simulate(rule, {});
        // Waiting inside the loop makes an iteration's wall time cover the whole pass, not just
        // its start.
        pass.waitForFinished();
        if (!pass.result())
            state.SkipWithError("the watch pass failed");
    }
}
BENCHMARK(WatchPass1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
