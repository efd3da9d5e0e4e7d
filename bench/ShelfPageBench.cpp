// The Shelf page at the Shelf's limits: 20 collections and 200 items (texts, links and files). Opening
// is what showing the page pays (its list of 30 rows, laid out and painted once); a keystroke is one
// search over every item, ignoring case and accents, and the list made again.
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/files/shelfviews/ShelfPage.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"

#include <QApplication>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

// Each benchmark is repeated whole this many times, and only the aggregates are reported.
constexpr int benchRepetitions = 10;

struct Fixture {
    platform::FakeDefaults defaults;
    platform::FakePasteboard board;
    std::unique_ptr<ShelfController> shelf;
};

// Built on the first call, which comes from a benchmark and so after the application object
// exists, and shared by both benchmarks. It is never deleted, so no destructor runs after the
// application is gone.
Fixture& fixture() {
    static Fixture* made = [] {
        auto* f = new Fixture;
        // The function returns a constant, so nothing that depends on it varies between runs.
        f->shelf = std::make_unique<ShelfController>(ShelfController::Dependencies{f->defaults, nullptr, [] { return 5'000.0; }});
        f->shelf->setEnabled(true);
        static const QStringList words{QStringLiteral("invoice"), QStringLiteral("Zürich"), QStringLiteral("budget"),
                                       QStringLiteral("déjà vu"), QStringLiteral("quarter"), QStringLiteral("naïve")};
        QList<ShelfCollection> collections;
        quint64 inode = 1;
        for (int c = 0; c < 20; ++c) {
            ShelfCollection collection{QUuid::createUuid(), QStringLiteral("Project %1").arg(c), true, {}};
            for (int i = 0; i < 10; ++i) {
                // Words rotate with both counters: collection 2, item 5 takes index 7 % 6 = 1 and
                // is titled "Zürich 2-5".
                const QString title = QStringLiteral("%1 %2-%3").arg(words[(c + i) % words.size()]).arg(c).arg(i);
                ShelfItem::Payload payload;
                // Of ten items, 0, 3, 6 and 9 are texts, three are links and three are files: 80,
                // 60 and 60 over the 20 collections.
                if (i % 3 == 0) {
                    payload = QStringLiteral("Notes about %1, kept while working on project %2.").arg(title).arg(c);
                } else if (i % 3 == 1) {
                    payload = QUrl(QStringLiteral("https://example.org/%1/%2").arg(c).arg(i));
                } else {
                    const QString path = QStringLiteral("/home/user/Documents/project-%1/%2.pdf").arg(c).arg(i);
                    payload = ShelfFileReference{path.toUtf8(), path, QStringLiteral("fsid:1"), inode++, 1'700'000'000, 0, false};
                }
                collection.items.append(ShelfItem{QUuid::createUuid(), title, payload, 1'000.0 + i, std::nullopt});
            }
            collections.append(collection);
        }
        // Stops the program, since the figures would otherwise describe a Shelf without these
        // items.
        if (const auto saved = f->shelf->save(collections); !saved)
            qFatal("The benchmark's Shelf could not be saved: %s", qPrintable(saved.error().message));
        return f;
    }();
    return *made;
}

std::unique_ptr<ShelfPage> makePage(Fixture& f) {
    auto page = std::make_unique<ShelfPage>(ShelfPage::Dependencies{*f.shelf, f.board});
    page->resize(1100, 900);
    return page;
}

void BM_ShelfPageOpenAtTheLimits(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto page = makePage(f);
        page->show();
        QCoreApplication::processEvents();
        // Grabbing renders the page into a pixmap, so a full paint is counted even on the
        // offscreen platform.
        benchmark::DoNotOptimize(page->grab().width());
        // Taking the page down, with the events that leaves behind, is kept out of the opening
        // time.
        state.PauseTiming();
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ShelfPageOpenAtTheLimits)->Unit(benchmark::kMillisecond)->Repetitions(benchRepetitions)->ReportAggregatesOnly(true);

// Typing "zurich budget" one keystroke at a time, then a word found nowhere.
void BM_ShelfPageSearchPerKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    // One page serves all iterations, so building it is not timed.
    auto page = makePage(f);
    page->show();
    QCoreApplication::processEvents();
    const QString typed = QStringLiteral("zurich budget quokka");
    qsizetype at = 0;
    for (auto _ : state) {
        // Runs from 1 to 20, the length of the text, then back to 1. At 6 the query is "zurich";
        // after the whole text the next query is "z" again, so one step in twenty is a jump, not a
        // keystroke.
        at = at % typed.size() + 1;
        page->setQuery(typed.left(at));
        benchmark::DoNotOptimize(page->list()->topLevelItemCount());
    }
}
BENCHMARK(BM_ShelfPageSearchPerKeystroke)->Unit(benchmark::kMillisecond)->Repetitions(benchRepetitions)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Only a default: a caller's own platform is kept. It must be set before the application
    // object is made.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
