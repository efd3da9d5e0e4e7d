// Clipboard history on a real X server: a copy made by another client until its record is in the
// library. The controller ticks as soon as the change count moves, so the time is detection, the
// read on our own connection, the payload check and the save, without the poll interval's wait.
// Runs under scripts/bench-clipboard, which starts a private Xvfb with openbox.
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteboard.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardFileStore.h"
#include "TALVORN/clipboard/store/ClipboardProcessor.h"
#include "TALVORN/files/shelf/ShelfFileAccess.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/testing/FakeDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

namespace {

using namespace talvorn;

void processUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
}

void copyByAnotherClientUntilRecorded(benchmark::State& state) {
    auto board = platform::PasteboardXcb::open();
    auto other = platform::PasteboardXcb::open();
    if (!board || !other) {
        state.SkipWithError("No X server answers.");
        return;
    }
    QTemporaryDir folder;
    platform::FakeDefaults defaults;
    ClipboardPreferences preferences;
    preferences.maximumItems = 1'000;
    preferences.keepsHistoryAfterRestart = true;
    defaults.setValue(ClipboardPreferences::defaultsKey, preferences.toJson());
    auto reader = std::make_unique<ClipboardPasteboard>(*board, [] {
        return std::optional(ClipboardForeground{QStringLiteral("org.bench.Editor"), QStringLiteral("Editor"), 1});
    });
    ClipboardController controller(ClipboardController::Dependencies{
        defaults,
        std::make_shared<ClipboardFileStore>(folder.path(), QStringLiteral("library.json"), std::nullopt, QStringLiteral("images")),
        std::make_shared<ClipboardProcessor>(std::make_shared<ShelfFileAccess>()), std::move(reader), *board, false,
        [] { return ClipboardDate::now(); }, {}});
    controller.setEnabled(true);
    processUntil([&] { return controller.isReady(); });
    controller.startMonitoring(false);
    int copy = 0;
    for (auto _ : state) {
        const qint64 before = board->changeCount();
        const qsizetype records = controller.library().entries.size();
        const QByteArray text = "copy number " + QByteArray::number(++copy);
        QElapsedTimer timer;
        timer.start();
        other->write({{{QStringLiteral("UTF8_STRING"), text}}});
        processUntil([&] { return board->changeCount() != before; });
        const auto job = controller.pollPasteboard();
        processUntil([&] { return !job || job->isFinished(); });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (controller.library().entries.size() == records && records < 1'000)
            state.SkipWithError("The copy was not recorded.");
    }
}
BENCHMARK(copyByAnotherClientUntilRecorded)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(25)->Repetitions(3)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
