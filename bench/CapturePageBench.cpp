// The Capture page over a captures folder of 5,000 captures: one keystroke of the library search
// (filter and sort of every capture, then the tiles laid out in place), the filter and sort alone, and
// the page built and first painted (offscreen).
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/page/CaptureLibraryBrowser.h"
#include "TALVORN/capture/page/CapturePageV2.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeScreenCapture.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace talvorn {
namespace {

// Sets both how many pictures the fixture writes and how many the listing must reach before a
// benchmark starts.
constexpr int captureCount = 5'000;

// The coordinator is built from the defaults and the screen, so it is declared after them and
// would be destroyed before them.
struct Fixture {
    QTemporaryDir folder;
    platform::FakeDefaults defaults;
    platform::FakeScreenCapture screen;
    std::unique_ptr<CaptureCoordinator> coordinator;
};

// Built on the first call and shared by the three benchmarks, so the cost of writing and listing
// the pictures stays out of their loops. It is never deleted, so nothing in it is torn down after
// main's QApplication has gone.
Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        QImage picture(96, 60, QImage::Format_RGB32);
        for (int i = 0; i < captureCount; ++i) {
            // QColor takes hues 0 to 359, so the index wraps: picture 400 gets hue 40.
            picture.fill(QColor::fromHsv(i % 360, 140, 220));
            picture.save(QDir(f->folder.path()).filePath(QStringLiteral("Screenshot %1 of the board.png").arg(i)));
        }
        CapturePreferences preferences;
        preferences.folderPath = f->folder.path();
        // Saved before the coordinator is made from the same defaults, so the folder is already
        // set by then.
        CapturePreferences::save(preferences, f->defaults);
        f->coordinator = std::make_unique<CaptureCoordinator>(CaptureCoordinator::Dependencies{f->defaults, f->screen});
        CaptureLibrary& library = f->coordinator->library();
        library.reload();
        QElapsedTimer waited;
        waited.start();
        // The listing is published on this thread, so events must be handled for it to arrive; the
        // wait ends after 60 s.
        while (library.items().size() < captureCount && waited.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (library.items().size() != captureCount)
            qFatal("The benchmark's captures folder did not list.");
        return f;
    }();
    return *made;
}

std::unique_ptr<CapturePageV2> makePage(Fixture& f) {
    auto page = std::make_unique<CapturePageV2>(V3PageDestination{QStringLiteral("capture"), QStringLiteral("Capture"),
                                                                  QStringLiteral("camera.viewfinder"), std::nullopt},
                                                CapturePageV2::Dependencies{*f.coordinator, f.defaults});
    page->resize(1100, 900);
    return page;
}

// Typing "board 42" one keystroke at a time into the library search, ordered by name.
void BM_CaptureLibrarySearchPerKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    auto page = makePage(f);
    // Shown before the loop, so the first layout is not counted as a keystroke.
    page->show();
    QCoreApplication::processEvents();
    page->browser().change([](CaptureLibraryBrowsing& browsing) { browsing.sort = CaptureLibrarySort::name; });
    const QString typed = QStringLiteral("board 42");
    qsizetype at = 0;
    for (auto _ : state) {
        // Runs from 1 to 8 and then back to 1 (8 % 8 + 1), so the queries go from "b" to "board
        // 42" and start over, never empty.
        at = at % typed.size() + 1;
        page->browser().change([&](CaptureLibraryBrowsing& browsing) { browsing.query = typed.left(at); });
        benchmark::DoNotOptimize(page->browser().tiles().size());
    }
}
BENCHMARK(BM_CaptureLibrarySearchPerKeystroke)->Unit(benchmark::kMillisecond);

// The filter and sort alone, without a view.
void BM_CaptureLibraryFilterAndSortOnly(benchmark::State& state) {
    Fixture& f = fixture();
    CaptureLibraryBrowsing browsing;
    browsing.sort = CaptureLibrarySort::name;
    browsing.query = QStringLiteral("board 4");
    for (auto _ : state)
        benchmark::DoNotOptimize(browsing.visibleItems(f.coordinator->library()).size());
}
BENCHMARK(BM_CaptureLibraryFilterAndSortOnly)->Unit(benchmark::kMillisecond);

// The page made, shown and painted once, over the 5,000 captures.
void BM_CapturePageFirstPaint(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto page = makePage(f);
        page->show();
        QCoreApplication::processEvents();
        // grab() renders the page into a pixmap, so a full paint is timed even with no visible
        // screen.
        benchmark::DoNotOptimize(page->grab().size());
        // Destroying the page and handling the events this leaves are kept out of the time.
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CapturePageFirstPaint)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace talvorn

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform on construction; a platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
