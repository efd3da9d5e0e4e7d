// The bar over selected text from the mouse-up of a selection until the bar is drawn, on a real X
// server (run under Xvfb): the controller's fixed 90-ms wait, the read on the blocking-call thread,
// the buttons chosen, the bar placed, shown and painted. The selection comes from a stand-in
// reader, so the figure is ours, not the other application's.

#include "TALVORN/launcher/selectionbar/SelectionBarController.h"
#include "bench/BenchEventLoop.h"
#include "platform/testing/FakeApplicationIdentity.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakeGlobalInput.h"
#include "platform/testing/FakeSelectionReader.h"
#include "platform/testing/FakeWindowSystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <benchmark/benchmark.h>

namespace {

using talvorn::platform::InputEvent;

// Counts the bar's paints, so the time ends at the first one after a show.
class PaintCount final : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void BM_MouseUpToBarDrawn(benchmark::State& state) {
    talvorn::platform::FakeDefaults defaults;
    talvorn::platform::FakeGlobalInput input;
    auto reader = std::make_shared<talvorn::platform::FakeSelectionReader>();
    talvorn::platform::FakeWindowSystem windows;
    talvorn::platform::FakeApplicationIdentity identity;
    talvorn::platform::WindowDescription editor;
    editor.id = 0x400001;
    editor.pid = 4242;
    editor.applicationId = QStringLiteral("org.gnome.TextEditor");
    windows.addWindow(editor);
    windows.setActiveWindow(editor.id);
    reader->setSelection(talvorn::platform::SelectedText{QStringLiteral("well-known example.com 12 × 3"),
                                                         QRect(300, 300, 180, 20), editor.pid, std::nullopt});
    talvorn::SelectionBarController controller(talvorn::SelectionBarController::Dependencies{
        defaults, &input, reader, &windows, &identity, nullptr, nullptr, [](const QUrl&) { return true; },
        [](const QString&) { return false; }, {}});
    controller.change([](talvorn::SelectionPreferences& p) { p.enabled = true; });
    PaintCount counter;
    double time = 10.0;
    for (auto _ : state) {
        controller.hide();
        input.setPointer({300, 310});
        input.send(talvorn::platform::FakeGlobalInput::event(InputEvent::Kind::leftMouseDown, time));
        input.setPointer({480, 310});
        QElapsedTimer timer;
        timer.start();
        input.send(talvorn::platform::FakeGlobalInput::event(InputEvent::Kind::leftMouseUp, time + 0.2));
        time += 10.0;
        const bool drawn = talvorn::bench::processUntil([&] {
            if (controller.panel() && !controller.panel()->property("counted").toBool()) {
                controller.panel()->installEventFilter(&counter);
                controller.panel()->setProperty("counted", true);
            }
            return controller.snapshot() && counter.paints > 0;
        });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        counter.paints = 0;
        if (!drawn) {
            state.SkipWithError("the bar was not drawn within 5 s");
            return;
        }
    }
}
BENCHMARK(BM_MouseUpToBarDrawn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
