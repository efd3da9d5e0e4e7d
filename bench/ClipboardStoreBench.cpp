// The clipboard history at its limits: 1,000 history records and 100 favorites holding 32 MiB of
// content (seven 4 MiB images among the favorites, texts for the rest). Load is what a start pays:
// read the saved file, decode and check the library, and check the image files; a commit is what
// every copy pays: insert the new record, encode the library and save it over the last revision.
#include "BenchFailure.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "TALVORN/clipboard/store/ClipboardLibrary.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

using namespace talvorn;

constexpr int benchRepetitions = 10;

struct Fixture {
    QTemporaryDir folder;
    std::unique_ptr<ClipboardFileStore> store;
    ClipboardLibrary library = ClipboardLibrary::makeNew();
    QHash<QString, qint64> imageSizes;
    ClipboardStorageRevision revision;
    ClipboardPreferences preferences;
};

ClipboardEntry record(const ClipboardPayload& payload, double createdAt, std::optional<QUuid> collection)
{
    return {QUuid::createUuid(), payload.defaultTitle(), payload, createdAt, std::nullopt, collection};
}

Fixture& fixture()
{
    static Fixture* made = [] {
        auto* f = new Fixture;
        f->store = std::make_unique<ClipboardFileStore>(f->folder.path() + QStringLiteral("/Clipboard"),
                                                        QStringLiteral("library-v2.json"), std::nullopt,
                                                        QStringLiteral("images"));
        f->preferences.maximumItems = 1'000;
        f->preferences.retentionHours = 8'760;
        f->preferences.keepsHistoryAfterRestart = true;
        const QUuid favorites = f->library.collections.first().id;
        const double now = ClipboardDate::now();
        auto* random = QRandomGenerator::global();
        for (int i = 0; i < 7; ++i) {
            QByteArray bytes(ClipboardImage::byteLimit, Qt::Uninitialized);
            random->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
            ClipboardImage image = ClipboardImage::fromPNG(bytes, 2'000, 1'000);
            const QString name = ClipboardProcessor::imageFileName(image.digest, std::nullopt);
            if (!f->store->writeImage(bytes, name, std::nullopt).result())
                qFatal("The benchmark's images could not be written.");
            f->imageSizes.insert(name, bytes.size());
            image.png.reset();
            f->library.entries.append(record(ClipboardPayload::image(image), now - 5'000 - i, favorites));
        }
        // The rest of the 32 MiB as texts of about 3.8 kB each.
        const qint64 remaining = ClipboardLibrary::payloadByteLimit - 7 * ClipboardImage::byteLimit - 200'000;
        const qint64 textSize = remaining / 1'093;
        for (int i = 0; i < 1'093; ++i) {
            const QString text = QStringLiteral("%1 ").arg(i) + QString(textSize - 8, QChar(u'a' + i % 26));
            f->library.entries.append(record(ClipboardPayload::text(text), now - 4'000 + i, i < 93 ? std::optional(favorites) : std::nullopt));
        }
        const auto saved = f->store->save(*f->library.encoded(true), std::nullopt).result();
        if (!saved || !f->library.isValid())
            qFatal("The benchmark's library could not be saved.");
        f->revision = saved->revision;
        return f;
    }();
    return *made;
}

// The result once the operation is finished, as the controller awaits it: waiting through
// QFuture::result() would run a task not yet started on this thread instead, work and clean-up alike.
template <typename T>
T finished(const QFuture<T>& future)
{
    while (!future.isFinished())
        QThread::yieldCurrentThread();
    return future.result();
}

void reportMemory(benchmark::State& state)
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MiB"] = double(usage.ru_maxrss) / 1024.0;
    state.counters["content_MiB"] = double(fixture().library.payloadByteCount()) / 1'048'576.0;
}

void BM_ClipboardLoadAtLimits(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        const auto loaded = finished(f.store->load());
        if (!loaded || !*loaded)
            bench::endRun("The saved library did not load.");
        auto library = ClipboardLibrary::decoded((*loaded)->data);
        if (!library || !finished(f.store->verifyImages(f.imageSizes)))
            bench::endRun("The library did not load whole.");
        benchmark::DoNotOptimize(library);
    }
    reportMemory(state);
}
BENCHMARK(BM_ClipboardLoadAtLimits)->Unit(benchmark::kMillisecond)->Repetitions(benchRepetitions)->ReportAggregatesOnly(true);

void BM_ClipboardCommitAfterACopy(benchmark::State& state)
{
    Fixture& f = fixture();
    int copy = 0;
    for (auto _ : state) {
        const ClipboardPayload payload = ClipboardPayload::text(QStringLiteral("copy %1").arg(++copy));
        const auto inserted = f.library.inserting(record(payload, ClipboardDate::now(), std::nullopt), ClipboardDate::now(),
                                                  f.preferences);
        const auto bytes = f.library.encoded(true);
        if (!inserted || !bytes)
            bench::endRun("The copy was refused.");
        const auto saved = finished(f.store->save(*bytes, f.revision));
        if (!saved)
            bench::endRun("The commit failed.");
        f.revision = saved->revision;
    }
    reportMemory(state);
}
BENCHMARK(BM_ClipboardCommitAfterACopy)->Unit(benchmark::kMillisecond)->Repetitions(benchRepetitions)->ReportAggregatesOnly(true);

} // namespace
