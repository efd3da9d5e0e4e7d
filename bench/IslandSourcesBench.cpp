// The island's sources and views on the paths a user waits on:
//  - a volume key until the island's level notice is published (the key's step written on the worker,
//    its level reported back and the notice made on the main thread);
//  - one look at a download folder of 10,000 files, 100 of them partial downloads;
//  - one frame of the open island: its shape, header and the Today page with four events and two
//    reminders, painted into an image as the window would be.
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/sources/IslandDownloads.h"
#include "TALVORN/island/views/IslandCalendarTab.h"
#include "TALVORN/island/views/IslandOpenView.h"
#include "TALVORN/island/views/IslandView.h"
#include "platform/testing/FakeAudioSystem.h"
#include "platform/testing/FakeContinuousClock.h"
#include "platform/testing/FakeIndicatorKeys.h"
#include "tests/island/sources/QuietIsland.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace talvorn;

// Turns the event loop until `done` holds; a bench that waits longer than `limit` ms stops the run.
void turnUntil(benchmark::State& state, const std::function<bool()>& done, int limit = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (timer.elapsed() > limit) {
            state.SkipWithError("waited more than 3 s for the island");
            return;
        }
    }
}

void KeyToLevelNotice(benchmark::State& state) {
    platform::FakeContinuousClock clock;
    auto audio = std::make_shared<platform::FakeAudioSystem>();
    audio->setOutputLevel(platform::AudioSystem::OutputLevel{QStringLiteral("speakers"), 0.5, false, true});
    platform::FakeIndicatorKeys keys;
    testing::QuietDesktop desktop;
    IslandNotchOptions options = testing::runningIslandOptions();
    options.replacesIndicator = true;
    IslandController::Dependencies dependencies = testing::quietIsland(clock, desktop);
    dependencies.levels.audio = audio;
    dependencies.indicatorKeys = &keys;
    IslandController island(std::move(dependencies), options);
    turnUntil(state, [&] { return !keys.held().isEmpty(); });
    bool up = true;
    for (auto _ : state) {
        const std::optional<QString> before = island.notice() ? island.notice()->shortText : std::nullopt;
        using Press = platform::IndicatorKeys::Press;
        using Key = platform::IndicatorKeys::Key;
        if (!keys.press(Press{up ? Key::volumeUp : Key::volumeDown, false, false, false})) {
            state.SkipWithError("the island did not take the key");
            break;
        }
        up = !up;
        turnUntil(state, [&] { return island.notice() && island.notice()->shortText != before; });
    }
}
BENCHMARK(KeyToLevelNotice)->Unit(benchmark::kMicrosecond)->UseRealTime();

void DownloadScan10000(benchmark::State& state) {
    QTemporaryDir folder;
    for (int n = 0; n < 10'000; ++n) {
        QFile file(folder.filePath(n % 100 == 0 ? QStringLiteral("video-%1.mp4.part").arg(n)
                                                : QStringLiteral("file-%1.pdf").arg(n)));
        if (!file.open(QIODevice::WriteOnly)) {
            state.SkipWithError("could not write the folder");
            return;
        }
        file.write(QByteArray(n % 100 == 0 ? 4096 : 16, 'x'));
    }
    for (auto _ : state) {
        const IslandDownloads::Listing listing = IslandDownloads::list(folder.path());
        benchmark::DoNotOptimize(listing.partialSizes.size());
    }
}
BENCHMARK(DownloadScan10000)->Unit(benchmark::kMillisecond);

void OpenIslandFrame(benchmark::State& state) {
    const QDateTime now = QDateTime::currentDateTime();
    IslandViewServices services;
    services.tabContent = [now](IslandTab, const IslandTabActions&) -> QWidget* {
        auto* page = new IslandCalendarTab({});
        IslandCalendarTab::State today;
        today.access = IslandCalendarTab::Access::granted;
        today.reminderAccess = IslandCalendarTab::Access::granted;
        for (int n = 0; n < 4; ++n) {
            IslandCalendarTab::Event event;
            event.id = QString::number(n);
            event.title = QStringLiteral("Review %1").arg(n);
            event.start = now.addSecs(900 * (n + 1));
            event.end = event.start.addSecs(1800);
            if (n == 0)
                event.link = QUrl(QStringLiteral("https://meet.jit.si/review"));
            today.events.append(event);
        }
        today.reminders = {{QStringLiteral("a"), QStringLiteral("Post the parcel"), now.addSecs(-600), std::nullopt},
                           {QStringLiteral("b"), QStringLiteral("Call the bank"), std::nullopt, std::nullopt}};
        page->setState(today);
        return page;
    };
    IslandView view;
    view.resize(760, 440);
    view.setShape(QRectF(80, 0, 600, 360), 32, std::nullopt);
    view.setState({IslandPhase::open, {}, std::nullopt, false, false, 190, 24, false, {}});
    IslandOpenView open(services, {}, &view);
    IslandOpenView::State shown;
    shown.tab = IslandTab::calendar;
    shown.behavior.calendar = true;
    open.setState(shown);
    open.setGeometry(80, 0, 600, 360);
    view.show();
    turnUntil(state, [&] { return view.isVisible() && !view.isTransitioning(); });
    QImage frame(view.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        view.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(OpenIslandFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // The views need a screen; under the bench scripts that is a private Xvfb.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return EXIT_FAILURE;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return EXIT_SUCCESS;
}
