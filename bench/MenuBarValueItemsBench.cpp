// The value items' steady cost: a refresh with every offered item shown while nothing they draw has
// changed (it must draw nothing), and one picture of each style.
#include "TALVORN/statistics/valueitems/MenuBarItemGlyph.h"
#include "TALVORN/statistics/valueitems/MenuBarValueItems.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeStatusItems.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;


MenuBarItemContent contentOf(MenuBarValueKind kind) {
    MenuBarItemContent content;
    content.caption = shortLabel(kind);
    content.value = QStringLiteral("42%");
    content.symbol = symbol(kind);
    content.tint = tint(kind);
    content.fraction = 0.42;
    content.history = {0.1, 0.4, 0.35, 0.8, 0.42, 0.5, 0.61, 0.3};
    return content;
}

void BM_ValueItemsRefreshUnchanged(benchmark::State& state) {
    platform::FakeStatusItems statusItems;
    platform::FakeContinuousClock clock;
    MenuBarValueItems items({statusItems, clock, [](MenuBarValueKind) { return true; }, [](MenuBarValueKind, bool) {},
                             [](MenuBarValueKind kind) { return MenuBarLook::standard(kind); },
                             [](MenuBarValueKind kind, const QDateTime&) { return contentOf(kind); }, [] { return false; },
                             [](MenuBarValueKind, std::optional<QPoint>) {}});
    items.refresh();
    const int drawn = items.redraws();
    for (auto _ : state)
        items.refresh();
    if (items.redraws() != drawn)
        state.SkipWithError("an unchanged refresh drew a picture");
}
BENCHMARK(BM_ValueItemsRefreshUnchanged)->Unit(benchmark::kMicrosecond);

void BM_ValueItemGlyphPerStyle(benchmark::State& state) {
    const auto style = allMenuBarLookStyles().at(state.range(0));
    MenuBarLook look = MenuBarLook::standard(MenuBarValueKind::cpu);
    look.style = style;
    const MenuBarItemContent content = contentOf(MenuBarValueKind::cpu);
    for (auto _ : state) {
        auto image = MenuBarItemGlyph::image(content, look, false, 2);
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel(rawValue(style).toStdString());
}
BENCHMARK(BM_ValueItemGlyphPerStyle)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

} // namespace

// The pictures need fonts, and fonts a GUI application (QT_QPA_PLATFORM=offscreen runs without a display).
int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
