// The launcher's catalogue scored against a query one keystroke at a time, as result building does on
// every key: each entry's match score, then the matches sorted, over 1,000 to 10,000 entries; and the
// whole of the controller's result building for a typed key (answers, catalogue with usage, TALVORN's
// own entries, emoji and the web row) over the same counts.

#include "LauncherBenchCatalogue.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/launcher/search/LauncherEntry.h"
#include "platform/testing/FakeDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using talvorn::LauncherEntry;
using talvorn::bench::catalogue;
using talvorn::LauncherQuery;
using talvorn::LauncherResult;

void BM_LauncherKeystroke(benchmark::State& state) {
    const QList<LauncherEntry> entries = catalogue(int(state.range(0)));
    const QStringList typed{QStringLiteral("v"), QStringLiteral("vi"), QStringLiteral("vis"), QStringLiteral("vis c"),
                            QStringLiteral("vis co"), QStringLiteral("cafe"), QStringLiteral("tmon")};
    qsizetype next = 0;
    for (auto _ : state) {
        const LauncherQuery query = LauncherQuery::fromTyped(typed[next++ % typed.size()]);
        QList<std::pair<double, qsizetype>> scored;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            if (const std::optional<double> score = talvorn::matchScore(entries[i], query))
                scored.append({*score, i});
        }
        std::stable_sort(scored.begin(), scored.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        benchmark::DoNotOptimize(scored.data());
    }
}
BENCHMARK(BM_LauncherKeystroke)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

class SilentRegistry final : public talvorn::GlobalShortcutRegistering {
public:
    ShortcutCallback onShortcut() const override { return {}; }
    void setOnShortcut(ShortcutCallback) override {}
    ShortcutCallback onShortcutReleased() const override { return {}; }
    void setOnShortcutReleased(ShortcutCallback) override {}
    QMap<QString, talvorn::GlobalHotKeyRegistrationState> applyAssignments(const QMap<QString, talvorn::KeyboardShortcut>&) override {
        return {};
    }
    void unregisterAll() override {}
};

// One typed key through LauncherController::setQuery, which builds and publishes the rows.
void BM_LauncherUpdateResults(benchmark::State& state) {
    const QList<LauncherEntry> entries = catalogue(int(state.range(0)));
    talvorn::LauncherController launcher(talvorn::LauncherController::Dependencies{
        std::make_shared<talvorn::platform::FakeDefaults>(), std::make_unique<SilentRegistry>(),
        [entries](bool, bool) { return entries; }, {}, {}, QStringLiteral("/nonexistent/TALVORN/Scripts"), {}, {}});
    launcher.show();
    QElapsedTimer waited;
    waited.start();
    while (launcher.isIndexing() && waited.elapsed() < 10'000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    if (launcher.indexed().size() != entries.size()) {
        state.SkipWithError("the index was not built within 10 s");
        return;
    }
    const QStringList typed{QStringLiteral("v"), QStringLiteral("vi"), QStringLiteral("vis"), QStringLiteral("vis c"),
                            QStringLiteral("vis co"), QStringLiteral("cafe"), QStringLiteral("tmon")};
    qsizetype next = 0;
    for (auto _ : state) {
        launcher.setQuery(typed[next++ % typed.size()]);
        benchmark::DoNotOptimize(launcher.results().size());
    }
}
BENCHMARK(BM_LauncherUpdateResults)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
