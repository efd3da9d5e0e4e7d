// Showing the Notes page reads the whole folder again: 500 notes of a few kilobytes each, from the
// request until the list is replaced, through the controller's own worker and its answer on the main
// thread.
#include "TALVORN/launcher/notes/Notes.h"
#include "platform/testing/FakeDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

void BM_ReloadFiveHundredNotes(benchmark::State& state) {
    int argc = 1;
    char name[] = "talvorn_notes_bench";
    char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    QTemporaryDir folder;
    const QByteArray text = QByteArray("# A note\n") + QByteArray(3000, 'x') + "\nlast line\n";
    for (int i = 0; i < 500; ++i) {
        QFile file(folder.path() + QStringLiteral("/Note %1.md").arg(i));
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            state.SkipWithError("The notes could not be written.");
            return;
        }
    }
    talvorn::platform::FakeDefaults defaults;
    talvorn::NotesController notes(folder.path(), {defaults, nullptr, nullptr, {}});
    for (auto _ : state) {
        QEventLoop loop;
        QObject::connect(&notes, &talvorn::NotesController::reloaded, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        notes.reload();
        loop.exec();
        if (notes.notes().size() != 500) {
            state.SkipWithError("The reload did not list the 500 notes within 10 s.");
            return;
        }
    }
}
BENCHMARK(BM_ReloadFiveHundredNotes)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
