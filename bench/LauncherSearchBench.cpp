// The launcher's catalogue scored against a query one keystroke at a time, as result building does on
// every key: each entry's match score, then the matches sorted, over 1,000 to 10,000 entries.

#include "TALVORN/launcher/search/LauncherEntry.h"

#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

using talvorn::LauncherEntry;
using talvorn::LauncherQuery;
using talvorn::LauncherResult;

QList<LauncherEntry> catalogue(int count) {
    static const QStringList words{
        QStringLiteral("Visual"),  QStringLiteral("Studio"),   QStringLiteral("Code"),    QStringLiteral("Café"),
        QStringLiteral("Crème"),   QStringLiteral("Terminal"), QStringLiteral("Files"),   QStringLiteral("Système"),
        QStringLiteral("Monitor"), QStringLiteral("Ｗｅｂ"),   QStringLiteral("Notes"),   QStringLiteral("Réglages"),
        QStringLiteral("Editor"),  QStringLiteral("Mail"),     QStringLiteral("Browser"), QStringLiteral("Calendar"),
        QStringLiteral("Photos"),  QStringLiteral("Maps"),     QStringLiteral("Player"),  QStringLiteral("Archive")};
    QRandomGenerator random(66);
    QList<LauncherEntry> entries;
    entries.reserve(count);
    for (int i = 0; i < count; ++i) {
        QStringList title;
        const int length = 1 + int(random.bounded(4));
        for (int w = 0; w < length; ++w)
            title.append(words[int(random.bounded(words.size()))]);
        LauncherResult result;
        result.id = QStringLiteral("bench.%1").arg(i);
        result.title = title.join(QLatin1Char(' ')) + QStringLiteral(" %1").arg(i % 97);
        entries.append(LauncherEntry(result, {words[int(random.bounded(words.size()))]}));
    }
    return entries;
}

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

} // namespace

BENCHMARK_MAIN();
