// One full-size studio picture (3024 × 1964, the size without displays) for each look, as "Save Only"
// renders it before saving.
#include "TALVORN/extras/wallpapers/StudioRenderer.h"

#include <benchmark/benchmark.h>

namespace {

void BM_StudioRenderFullSize(benchmark::State& state) {
    const auto style = talvorn::studioStyles[size_t(state.range(0))];
    const talvorn::StudioRecipe recipe{style, talvorn::StudioPalette::named(QStringLiteral("night")), 20260301,
                                       QStringLiteral("Quiet focus. Loud results.")};
    state.SetLabel(talvorn::studioStyleName(style).toStdString());
    for (auto _ : state) {
        const std::optional<QImage> picture = talvorn::StudioRenderer::render(recipe, 3024, 1964);
        if (!picture) {
            state.SkipWithError("the picture was not made");
            return;
        }
        benchmark::DoNotOptimize(picture->constBits());
    }
}
BENCHMARK(BM_StudioRenderFullSize)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
