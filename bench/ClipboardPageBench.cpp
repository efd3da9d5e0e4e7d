// The clipboard page over a full history: 1,000 history records and 100 favorites holding 32 MiB of
// text. Typing is one search per keystroke over every record (the page filters, then lists at most 20
// rows); opening is what showing the Clipboard page pays: the page with its rows, laid out.
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteboard.h"
#include "TALVORN/clipboard/page/ClipboardPageV2.h"
#include "TALVORN/clipboard/page/ClipboardRecentList.h"
#include "TALVORN/clipboard/page/ClipboardSearch.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardMemoryStore.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/kit/V3Page.h"
#include "TALVORN/vocabulary/ShelfFileAccessing.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

// Only the two benchmarks that show a page repeat this often. The two that drive ClipboardSearch
// alone set no repetitions and report a single run.
constexpr int benchRepetitions = 10;

// Stands in for shelf file access by refusing both directions with an error value. The library
// here consists of text records, so no payload needs a file behind it.
class NoFiles final : public ShelfFileAccessing {
public:
    std::expected<ShelfFileReference, ShelfError> makeReference(const QString&) override {
        return std::unexpected(ShelfError{QStringLiteral("No files in this benchmark.")});
    }
    std::expected<QString, ShelfError> resolve(const ShelfFileReference&) override {
        return std::unexpected(ShelfError{QStringLiteral("No files in this benchmark.")});
    }
};

struct Fixture {
    platform::FakeDefaults defaults;
    // Kept apart from defaults, so whatever a page stores does not land among the preferences the
    // controller reads.
    platform::FakeDefaults pageDefaults;
    platform::FakePasteboard board;
    std::shared_ptr<ClipboardMemoryStore> store = std::make_shared<ClipboardMemoryStore>();
    std::unique_ptr<ClipboardController> controller;
    // Taken once and then frozen: record ages, the controller's clock and the page's clock all use
    // this value, so no record grows older while the benchmarks run.
    double now = ClipboardDate::now();
};

// Words as people copy them, so that a search finds some records and scans all of the others.
QString prose(QRandomGenerator& random, qsizetype bytes) {
    static const QStringList words{
        QStringLiteral("invoice"), QStringLiteral("meeting"), QStringLiteral("déjà"),   QStringLiteral("report"),
        QStringLiteral("Zürich"),  QStringLiteral("budget"),  QStringLiteral("draft"),  QStringLiteral("contract"),
        QStringLiteral("review"),  QStringLiteral("quarter"), QStringLiteral("naïve"),  QStringLiteral("schedule"),
        QStringLiteral("address"), QStringLiteral("password"), QStringLiteral("summary"), QStringLiteral("notes")};
    QString text;
    text.reserve(bytes);
    // The last word may overshoot the wanted length, hence the truncate afterwards. Sizes count
    // UTF-16 units, not encoded bytes, so a word such as "déjà" is 4 units here but 6 bytes in
    // UTF-8.
    while (text.size() < bytes) {
        text += words[random.bounded(int(words.size()))];
        // One separator in twelve, on average, is a line break, which gives the texts several
        // lines of uneven length.
        text += random.bounded(12) == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    text.truncate(bytes);
    return text;
}

Fixture& fixture() {
    // Built on the first call and shared by all the benchmarks. It is held by pointer and not
    // deleted, so the controller is not torn down among the statics, after main's QApplication has
    // gone. The first call must come while that application exists, because loading pumps its
    // events.
    static Fixture* made = [] {
        auto* f = new Fixture;
        ClipboardPreferences preferences;
        preferences.maximumItems = 1'000;
        preferences.retentionHours = 168;
        preferences.keepsHistoryAfterRestart = true;
        // The preferences have to be stored before the controller is made and enabled, since it
        // gets them through these defaults.
        f->defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
        ClipboardLibrary library = ClipboardLibrary::makeNew();
        const QUuid favorites = library.collections.first().id;
        QRandomGenerator random(20'240'501);
        // Splits the limit, less a reserve, over 1,100 records and keeps 95 percent for letters
        // that encode to more than one byte. With 32 MiB that is 33,154,432 / 1,100 = 30,140, and
        // 95 percent of it gives 28,633 units per record.
        const qsizetype each = (ClipboardLibrary::payloadByteLimit - 400'000) / 1'100 * 95 / 100;
        for (int i = 0; i < 1'100; ++i) {
            // The number makes each text distinct. Its prefix takes at most 5 units ("1099 "),
            // within the 8 held back from the prose, so a record stays below its share.
            const ClipboardPayload payload = ClipboardPayload::text(QStringLiteral("%1 ").arg(i) + prose(random, each - 8));
            // A higher i means an older record: record 0 lies 3,600 before now and record 1,099
            // lies 4,699 before it. The first 100 go into the favorites collection, the other
            // 1,000 have none and form the history.
            library.entries.append({QUuid::createUuid(), payload.defaultTitle(), payload, f->now - 3'600 - i, std::nullopt,
                                    i < 100 ? std::optional(favorites) : std::nullopt});
        }
        // The library goes through the store rather than straight into the controller, so it
        // arrives by the ordinary loading path. result() blocks until the save is done, which must
        // precede enabling the controller on the same store.
        const auto encoded = library.encoded(true);
        if (!encoded || !f->store->save(*encoded, std::nullopt).result())
            qFatal("The benchmark's library could not be saved.");
        f->controller = std::make_unique<ClipboardController>(ClipboardController::Dependencies{
            f->defaults, f->store, std::make_shared<ClipboardProcessor>(std::make_shared<NoFiles>()),
            std::make_unique<ClipboardPasteboard>(f->board, [] { return std::nullopt; },
                                                  [](std::optional<qint64>, quint32) { return std::optional<QString>(); }),
            f->board, false, [f] { return f->now; },
            [](bool) {
                using Result = ClipboardController::KeyResult;
                // The future is already finished, so whoever asks for the key has nothing to wait
                // for.
                return QtFuture::makeReadyFuture(Result(ClipboardHistoryKey{QByteArray(32, 'k')}));
            }});
        f->controller->setEnabled(true);
        QElapsedTimer waited;
        waited.start();
        // Loading finishes through the event loop, so events are pumped in slices of up to 10 ms.
        // The loop also ends quietly after 60 seconds; the count below is what tells a timeout or
        // a partial load from success.
        while (f->controller->isBusy() && waited.elapsed() < 60'000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (f->controller->library().entries.size() != 1'100)
            qFatal("The benchmark's library did not load: %s",
                   qPrintable(f->controller->message().value_or(QStringLiteral("no message"))));
        return f;
    }();
    return *made;
}

// The page refers to the fixture's controller, defaults and clock, so the fixture must outlive it.
std::unique_ptr<ClipboardPageV2> makePage(Fixture& f) {
    ClipboardPageV2::Dependencies dependencies{*f.controller, f.pageDefaults};
    dependencies.now = [&f] { return f.now; };
    auto page = std::make_unique<ClipboardPageV2>(
        V3PageDestination{QStringLiteral("clipboard"), QStringLiteral("Clipboard"), QStringLiteral("doc.on.clipboard"),
                          std::nullopt},
        std::move(dependencies));
    // A fixed size keeps the layout work the same from one page to the next.
    page->resize(1100, 900);
    return page;
}

// Typing "budget zurich" and then a word found nowhere, one keystroke at a time.
void BM_ClipboardPageSearchPerKeystroke(benchmark::State& state) {
    Fixture& f = fixture();
    auto page = makePage(f);
    // Showing the page and handling its first events happens before the loop, so the cost of
    // opening is not charged to the keystrokes.
    page->show();
    QCoreApplication::processEvents();
    const QString typed = QStringLiteral("budget zurich quokka");
    qsizetype at = 0;
    for (auto _ : state) {
        // Runs through the prefix lengths 1 to 20 and starts over: at 20, 20 % 20 + 1 gives 1
        // again. From length 17, "budget zurich quo", no record can match, as no word in prose()
        // contains "quo".
        at = at % typed.size() + 1;
        page->setQuery(typed.left(at));
        benchmark::DoNotOptimize(page->recentList().rows().size());
    }
}
BENCHMARK(BM_ClipboardPageSearchPerKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(benchRepetitions)
    ->ReportAggregatesOnly(true);

// The index alone: what a keystroke costs before any row is made.
void BM_ClipboardSearchFilterOnly(benchmark::State& state) {
    Fixture& f = fixture();
    ClipboardSearch search;
    const QList<ClipboardEntry> records = ClipboardPageV2::records(f.controller->library());
    // Indexing happens once, outside the timing, and filter is given the same list that was
    // indexed.
    search.update(records);
    for (auto _ : state)
        benchmark::DoNotOptimize(search.filter(records, QStringLiteral("budget zurich quokka"), 20).shown.size());
}
BENCHMARK(BM_ClipboardSearchFilterOnly)->Unit(benchmark::kMillisecond);

// Folding the whole history, as the first page after a start does once.
void BM_ClipboardSearchIndexFromScratch(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        // Made anew inside the loop, so no search object carries its state into the next
        // iteration.
        ClipboardSearch search;
        search.update(f.controller->library().entries);
        // None of the words in prose() contains an x, so the texts offer no match that could fill
        // the limit of 1 early.
        benchmark::DoNotOptimize(search.filter(f.controller->library().entries, QStringLiteral("x"), 1).hasMore);
    }
}
BENCHMARK(BM_ClipboardSearchIndexFromScratch)->Unit(benchmark::kMillisecond);

void BM_ClipboardPageOpenWithFullHistory(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto page = makePage(f);
        page->show();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(page->favoriteRows().size());
        state.PauseTiming();
        // The page must go while the clock is stopped. Left to the end of the scope, its
        // destructor would run after ResumeTiming and count as part of opening.
        page.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClipboardPageOpenWithFullHistory)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(benchRepetitions)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Has to be set before QApplication is constructed, because that is when Qt picks its platform
    // plugin. A value already in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
