// The capture editor on a 12-megapixel screenshot, as the user waits on it: a finished drag becoming a
// published render (the 45 ms coalescing wait and the edits applied to the decoded picture), and one step
// of a drag in progress drawn over the picture (the overlay the canvas repaints at pointer rate); and a
// saved 4K capture opened from its file until the canvas has drawn it.
#include "TALVORN/capture/editor/CaptureDocument.h"
#include "TALVORN/capture/editor/CaptureEditorCanvas.h"
#include "TALVORN/capture/screenshots/ScreenshotEngine.h"

#include "TALVORN/capture/library/CaptureItem.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

using namespace talvorn;

ScreenshotImage picture() {
    QImage pixels(4000, 3000, QImage::Format_RGBA8888);
    QPainter painter(&pixels);
    for (int y = 0; y < 3000; y += 40)
        for (int x = 0; x < 4000; x += 40)
            painter.fillRect(x, y, 40, 40, QColor((x / 40 * 37) % 256, (y / 40 * 53) % 256, 128));
    painter.end();
    return *ScreenshotEngine::captureImageNow(pixels, QStringLiteral("Large"));
}

// Turns the event loop until the document publishes, at most 30 s.
bool waitForRender(CaptureDocument& document) {
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(&document, &CaptureDocument::isRenderingChanged, &loop, [&] {
        if (!document.isRendering())
            loop.quit();
    });
    deadline.start(30000);
    if (document.isRendering())
        loop.exec();
    return !document.isRendering();
}

CaptureDocument& openDocument() {
    static CaptureDocument* document = [] {
        auto* made = new CaptureDocument;
        // The picture is decoded off the main thread: wait for it to show, at most 30 s.
        QEventLoop loop;
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        made->open(std::nullopt, picture(), [&loop] { loop.quit(); });
        loop.exec();
        return made;
    }();
    return *document;
}

void BM_DragToPublishedRender12Megapixels(benchmark::State& state) {
    CaptureDocument& document = openDocument();
    qint64 step = 0;
    for (auto _ : state) {
        ScreenshotEdit arrow = ScreenshotEdit::arrow({100 + step % 1000, 100}, {1500, 1200}, {0.9, 0.05, 0.08, "Red"}, 9);
        ++step;
        QElapsedTimer clock;
        clock.start();
        document.addLayer(arrow, QStringLiteral("Arrow"));
        if (!waitForRender(document))
            state.SkipWithError("the render did not publish within 30 s");
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        document.undo();
        waitForRender(document);
    }
}

void BM_DragOverlayStep12Megapixels(benchmark::State& state) {
    CaptureDocument& document = openDocument();
    CaptureEditorCanvas canvas(document);
    canvas.setAvailable({892, 648});
    canvas.setPicture(document.imageBitmap());
    canvas.setTool(CaptureEditorTool::box);
    QImage target(canvas.size(), QImage::Format_ARGB32_Premultiplied);
    const auto& layout = *canvas.layout();
    const QPointF start = layout.toView({200, 200});
    int step = 0;
    for (auto _ : state) {
        canvas.dragChanged(start, layout.toView({800.0 + step % 2000, 900}), false);
        ++step;
        canvas.render(&target);
    }
}

// A 3840 × 2160 screenshot in the captures folder, opened as a click on its card opens it: read, checked
// for a project, decoded, and drawn by the canvas at the editor's size.
void BM_OpenSaved4KCaptureUntilDrawn(benchmark::State& state) {
    static const QString path = [] {
        QImage pixels(3840, 2160, QImage::Format_RGB32);
        QPainter painter(&pixels);
        for (int y = 0; y < 2160; y += 24)
            for (int x = 0; x < 3840; x += 24)
                painter.fillRect(x, y, 24, 24, QColor((x / 24 * 37) % 256, (y / 24 * 53) % 256, (x + y) % 256));
        painter.setPen(Qt::white);
        for (int y = 0; y < 2160; y += 18)
            painter.drawText(10, y, QStringLiteral("A line of text as a terminal or a browser shows it, over and over"));
        painter.end();
        const QString file = QDir::temp().filePath(QStringLiteral("talvorn-editor-bench-4k.png"));
        pixels.save(file, "PNG");
        return file;
    }();
    const CaptureItem item{path, CaptureItem::Kind::image, QDateTime::currentDateTime(), QFileInfo(path).size(), {}};
    QImage target(892, 648, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        CaptureDocument document;
        QEventLoop loop;
        QTimer::singleShot(30000, &loop, &QEventLoop::quit);
        document.open(item, std::nullopt, [&loop] { loop.quit(); });
        loop.exec();
        if (document.imageBitmap().isNull()) {
            state.SkipWithError("the capture did not open within 30 s");
            break;
        }
        CaptureEditorCanvas canvas(document);
        canvas.setAvailable({892, 648});
        canvas.setPicture(document.imageBitmap());
        canvas.render(&target);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
}

BENCHMARK(BM_DragToPublishedRender12Megapixels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_DragOverlayStep12Megapixels)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_OpenSaved4KCaptureUntilDrawn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
