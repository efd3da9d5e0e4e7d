// The text tools on the largest text they accept (256 KiB): the suggestions the Text page asks for on
// every change, the heaviest recipes (the ones that split words, normalise or parse), and the command
// palette filtering 500 actions one keystroke at a time.

#include "TALVORN/launcher/panel/QuickAction.h"
#include "TALVORN/launcher/textactions/TextRecipe.h"
#include "TALVORN/vocabulary/WindowArrangement.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

// Mixed prose as users paste it: words with accents, an emoji, markup and numbers, to 262,144 bytes.
QString largestText() {
    const QString piece = QStringLiteral("Crème brûlée at the café, 12 × 3 — <b>naïve</b> façade 😀 "
                                         "https://example.com/a?b=1 the LORD of the rings\n");
    // Counted piece by piece: converting the whole text again at every step took longer than the runs.
    const qsizetype pieceBytes = piece.toUtf8().size();
    QString text;
    for (qsizetype bytes = 0; bytes + pieceBytes <= 262144; bytes += pieceBytes)
        text += piece;
    return text;
}

const QString& text() {
    static const QString value = largestText();
    return value;
}

void BM_Suggestions(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(talvorn::detectedTransforms(text()));
}
BENCHMARK(BM_Suggestions)->Unit(benchmark::kMillisecond);

void BM_Recipe(benchmark::State& state, const char* id) {
    const talvorn::TextRecipe* recipe = talvorn::TextRecipe::lookup(QString::fromLatin1(id));
    if (!recipe) {
        state.SkipWithError("no such recipe");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(talvorn::TextActions::checkInput(*recipe, text()));
}
BENCHMARK_CAPTURE(BM_Recipe, title, "title")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recipe, deburr, "deburr")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recipe, camel, "camel")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recipe, swap, "swap")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recipe, sortAZ, "sortAZ")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Recipe, count, "count")->Unit(benchmark::kMillisecond);

// 500 actions: every arrangement, page and module action, repeated to the count.
QList<talvorn::QuickAction> fiveHundredActions() {
    QList<talvorn::QuickAction> actions;
    while (actions.size() < 500) {
        for (talvorn::WindowArrangement arrangement : talvorn::allWindowArrangements())
            actions.append(talvorn::QuickAction::arranging(arrangement));
        for (talvorn::TalvornModule module : talvorn::allModules())
            actions.append(talvorn::QuickAction::navigateTo(module));
        for (talvorn::TalvornDestination destination : talvorn::allDestinations())
            actions.append(talvorn::QuickAction::pageOf(destination));
    }
    actions.resize(500);
    return actions;
}

void BM_PaletteKeystroke(benchmark::State& state) {
    const QList<talvorn::QuickAction> actions = fiveHundredActions();
    const QStringList typed{QStringLiteral("l"), QStringLiteral("le"), QStringLiteral("lef"), QStringLiteral("left"),
                            QStringLiteral("left h"), QStringLiteral("left ha"), QStringLiteral("left half")};
    for (auto _ : state)
        for (const QString& query : typed) {
            int matching = 0;
            for (const talvorn::QuickAction& action : actions)
                matching += action.matches(query) ? 1 : 0;
            benchmark::DoNotOptimize(matching);
        }
    state.SetItemsProcessed(state.iterations() * typed.size());
}
BENCHMARK(BM_PaletteKeystroke)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
