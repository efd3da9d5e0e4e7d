// The launcher as a user waits for it, on a real X server (run it under Xvfb with openbox, as
// scripts/bench-launcher does): from the press of its hot key, typed through XTest by another client,
// through the grab on the shared connection, until the panel is mapped, exposed and its view painted;
// and from one typed key until the rows for the new text are painted, over 1,000 catalogue entries.
// The first opening, which builds the panel, is reported on its own ("first_ms"); the others run
// after that warm-up.
//
// Also the file search over a home folder of 1,000,000 names, timed on the worker it runs on.
#include "BenchEventLoop.h"
#include "BenchFailure.h"
#include "BenchPercentile.h"
#include "BenchXTestKeyboard.h"
#include "LauncherBenchCatalogue.h"
#include "TALVORN/launcher/panel/LauncherPanel.h"
#include "TALVORN/launcher/panel/LauncherView.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/launcher/search/FileSearchIndex.h"
#include "TALVORN/launcher/search/LauncherFileFinder.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace talvorn;
using bench::processUntil;

constexpr xcb_keysym_t controlKey = 0xffe3;
constexpr xcb_keysym_t altKey = 0xffe9;
constexpr xcb_keysym_t spaceKey = 0x0020;
constexpr xcb_keysym_t escapeKey = 0xff1b;
constexpr xcb_keysym_t backSpaceKey = 0xff08;

// Sees the view's paint events: `painted` turns true once one has been handled (the backing store is
// flushed to the server in the same pass).
class PaintWatch final : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

// The launcher of the program, over a catalogue of `entries`, with its panel built at the first
// opening as the program builds it when that comes before the end of start-up.
struct Launcher {
    std::shared_ptr<platform::XcbEventDispatcher> x;
    std::unique_ptr<platform::HotKeysXcb> hotKeys;
    std::unique_ptr<LauncherController> controller;
    LauncherPanel* panel = nullptr;
    PaintWatch watch;

    explicit Launcher(int entries) {
        auto opened = platform::XcbEventDispatcher::open();
        if (!opened)
            bench::endRun("No X server answers; run under Xvfb with a window manager.");
        x = *opened;
        hotKeys = std::make_unique<platform::HotKeysXcb>(x);
        const QList<LauncherEntry> index = bench::catalogue(entries);
        controller = std::make_unique<LauncherController>(LauncherController::Dependencies{
            std::make_shared<platform::FakeDefaults>(),
            std::make_unique<GlobalShortcutRegistry>(*hotKeys, GlobalShortcutRegistry::signatureFrom("TVLN")),
            [index](bool, bool) { return index; }, {},
            [this](bool shown) {
                if (!shown) {
                    if (panel)
                        panel->close();
                    return;
                }
                if (!panel) {
                    panel = LauncherPanel::make(*controller, hotKeys.get());
                    panel->view()->installEventFilter(&watch);
                }
                watch.painted = false;
                panel->open();
            },
            QStringLiteral("/nonexistent/TALVORN/Scripts"), {}, {}});
        // Ctrl+Alt+Space: openbox keeps Alt+Space for its window menu.
        controller->setShortcut(KeyboardShortcut{49, QStringLiteral("Space"),
                                                 ShortcutModifiers(ShortcutModifiers::option | ShortcutModifiers::control)});
        controller->applyShortcutContext(false, false);
        if (controller->shortcutState() != GlobalHotKeyRegistrationState::active)
            bench::endRun("The launcher's hot key Ctrl+Alt+Space could not be grabbed.");
    }
    ~Launcher() {
        delete panel;
        controller.reset();
    }
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    bool shownAndPainted() const {
        return panel && panel->windowHandle() && panel->windowHandle()->isExposed() && watch.painted;
    }
    bool gone() const { return !panel || !panel->windowHandle() || !panel->windowHandle()->isExposed(); }
};

// Presses the hot key and returns the milliseconds until the panel is painted on the server.
double pressHotKey(Launcher& launcher, bench::XTestKeyboard& keyboard) {
    QElapsedTimer timer;
    timer.start();
    keyboard.key(controlKey, true);
    keyboard.key(altKey, true);
    keyboard.key(spaceKey, true);
    keyboard.key(spaceKey, false);
    keyboard.key(altKey, false);
    keyboard.key(controlKey, false);
    keyboard.sync();
    if (!processUntil([&] { return launcher.shownAndPainted(); }, 20'000))
        bench::endRun("The launcher did not open and paint on its hot key.");
    return double(timer.nsecsElapsed()) / 1e6;
}

void closeWithEscape(Launcher& launcher, bench::XTestKeyboard& keyboard) {
    keyboard.key(escapeKey, true);
    keyboard.key(escapeKey, false);
    keyboard.sync();
    if (!processUntil([&] { return launcher.gone(); }))
        bench::endRun("The launcher did not close on Escape.");
    processUntil([] { return false; }, 30);
}

void BM_LauncherHotKeyUntilDrawn(benchmark::State& state) {
    Launcher launcher(1000);
    bench::XTestKeyboard keyboard;
    // The first opening builds the panel (the program builds it at the end of start-up).
    const double first = pressHotKey(launcher, keyboard);
    if (!processUntil([&] { return !launcher.controller->isIndexing(); }, 10'000))
        bench::endRun("The launcher's index was not built within 10 s.");
    closeWithEscape(launcher, keyboard);
    std::vector<double> presses;
    for (auto _ : state) {
        const double took = pressHotKey(launcher, keyboard);
        state.SetIterationTime(took / 1e3);
        presses.push_back(took);
        closeWithEscape(launcher, keyboard);
    }
    state.counters["first_ms"] = first;
    state.counters["median_ms"] = bench::percentile(presses, 0.5);
    state.counters["p95_ms"] = bench::percentile(presses, 0.95);
}
BENCHMARK(BM_LauncherHotKeyUntilDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

void BM_LauncherKeystrokeUntilDrawn(benchmark::State& state) {
    Launcher launcher(int(state.range(0)));
    bench::XTestKeyboard keyboard;
    pressHotKey(launcher, keyboard);
    if (!processUntil([&] { return !launcher.controller->isIndexing() && launcher.controller->indexed().size() == state.range(0); },
                      10'000))
        bench::endRun("The launcher's index was not built within 10 s.");
    QLineEdit* field = launcher.panel->view()->searchField();
    if (!processUntil([&] { return field->hasFocus() && launcher.panel->isActiveWindow(); }, 5'000))
        bench::endRun("The launcher's field did not get the focus.");
    bool changed = false;
    QObject::connect(launcher.controller.get(), &LauncherController::resultsChanged, launcher.controller.get(), [&] {
        changed = true;
        launcher.watch.painted = false;
    });
    // Typed one letter at a time, as "vis co" is; the field is emptied between words, untimed.
    const QByteArray word = "visco";
    std::vector<double> keys;
    qsizetype next = 0;
    for (auto _ : state) {
        const xcb_keysym_t letter = xcb_keysym_t(word.at(next++ % word.size()));
        changed = false;
        QElapsedTimer timer;
        timer.start();
        keyboard.key(letter, true);
        keyboard.key(letter, false);
        keyboard.sync();
        if (!processUntil([&] { return changed && launcher.watch.painted; }, 5'000))
            bench::endRun("The rows for a typed key were not painted.");
        const double took = double(timer.nsecsElapsed()) / 1e6;
        state.SetIterationTime(took / 1e3);
        keys.push_back(took);
        if (next % word.size() == 0) {
            state.PauseTiming();
            for (qsizetype i = 0; i < word.size(); ++i) {
                keyboard.key(backSpaceKey, true);
                keyboard.key(backSpaceKey, false);
            }
            keyboard.sync();
            if (!processUntil([&] { return field->text().isEmpty(); }))
                bench::endRun("The field was not emptied by Backspace.");
            state.ResumeTiming();
        }
    }
    state.counters["median_ms"] = bench::percentile(keys, 0.5);
    state.counters["p95_ms"] = bench::percentile(keys, 0.95);
    closeWithEscape(launcher, keyboard);
}
BENCHMARK(BM_LauncherKeystrokeUntilDrawn)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

// A home folder of `count` empty files in folders of 1,000, made once per run and removed after.
class NameTree {
public:
    explicit NameTree(int count) {
        if (!m_root.isValid())
            bench::endRun("No temporary folder for the file tree.");
        for (int folder = 0; folder * 1000 < count; ++folder) {
            const QString path = m_root.path() + QStringLiteral("/Folder %1").arg(folder);
            QDir().mkpath(path);
            for (int i = 0; i < 1000 && folder * 1000 + i < count; ++i) {
                QFile file(path + QStringLiteral("/note-%1-%2.txt").arg(folder).arg(i));
                if (!file.open(QIODevice::WriteOnly))
                    bench::endRun("The file tree could not be made.");
            }
        }
        // One name to find, among the last the walk reaches.
        QFile target(m_root.path() + QStringLiteral("/Folder 0/Quarterly Report.odt"));
        if (!target.open(QIODevice::WriteOnly))
            bench::endRun("The file tree could not be made.");
    }
    QString path() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
};

// One search as the launcher runs it: on a worker, the main thread free meanwhile.
void BM_LauncherFileFind(benchmark::State& state) {
    const NameTree tree(int(state.range(0)));
    qsizetype rows = 0;
    for (auto _ : state) {
        const std::atomic<bool> cancelled = false;
        QElapsedTimer timer;
        timer.start();
        QFuture<QList<LauncherResult>> found =
            QtConcurrent::run([&] { return LauncherFileFinder::find(tree.path(), QStringLiteral("report"), 8, cancelled); });
        int turns = 0;
        // The main thread keeps turning its event loop while the worker walks.
        while (!found.isFinished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            ++turns;
        }
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        rows = found.result().size();
        state.counters["main_loop_turns"] = turns;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LauncherFileFind)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The same search answered by the index once its walk has ended; the walk's own time is reported.
void BM_LauncherFileIndexFind(benchmark::State& state) {
    const NameTree tree(int(state.range(0)));
    QElapsedTimer walk;
    walk.start();
    InotifyFileSearchIndex index({tree.path(), {}});
    index.start();
    while (!index.isLive() && index.problem().isEmpty() && walk.elapsed() < 600'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!index.isLive()) {
        state.SkipWithError("the index's walk did not end within ten minutes");
        return;
    }
    state.counters["walk_ms"] = double(walk.elapsed());
    state.counters["names"] = double(index.size());
    qsizetype rows = 0;
    for (auto _ : state) {
        const std::atomic<bool> cancelled = false;
        QElapsedTimer timer;
        timer.start();
        rows = index.find(QStringLiteral("report"), 8, cancelled).size();
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_LauncherFileIndexFind)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // The panel is a real window of the X server, mapped and painted as a user sees it.
    ::setenv("QT_QPA_PLATFORM", "xcb", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
