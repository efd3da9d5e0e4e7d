// One of the surfaces that float over other windows, on the X server of DISPLAY for a screen reader to
// read over the accessibility bus: "bar" the capture bar, "island" the opened island's content in a
// window named as the island's, "radial" a ring of three slices in a window named as the ring's. Prints
// "ready:<pid>" once shown, then one line for each press that reaches it ("asked:window", "chosen:1",
// "tab:shelf" …).
#include "TALVORN/devices/radial/RadialRingView.h"
#include "TALVORN/island/controller/IslandValues.h"
#include "TALVORN/island/views/IslandOpenView.h"
#include "TALVORN/kit/KitStyle.h"
#include "tests/capture/page/CaptureFixtureFolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace talvorn;

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    KitStyle::apply(application);
    const QString surface = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::unique_ptr<CaptureFixtureFolder> capture;
    std::unique_ptr<QWidget> window;
    if (surface == QStringLiteral("bar")) {
        capture = std::make_unique<CaptureFixtureFolder>(2, 1);
        capture->coordinator->showCaptureBar(CaptureMode::screenshot);
        // The fixture records each target a capture asked to select.
        auto* watch = new QTimer(&application);
        QObject::connect(watch, &QTimer::timeout, [&capture, told = qsizetype(0)]() mutable {
            for (; told < capture->asked.size(); ++told)
                say(QStringLiteral("asked:%1").arg(capture->asked[told] == CaptureTarget::window ? QStringLiteral("window")
                                                                                                 : QStringLiteral("other")));
        });
        watch->start(50);
    } else if (surface == QStringLiteral("island")) {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("TALVORN island"));
        IslandViewServices services;
        services.notchOptions = [] { return IslandNotchOptions{}; };
        services.saveLayout = [](const NotchLayoutDraft::Saved&) { return IslandLayoutSaving{}; };
        services.openMainWindow = [](TalvornDestination) { say(QStringLiteral("opened")); };
        services.battery = [] { return std::optional<BatterySnapshot>(); };
        IslandOpenView::Actions actions;
        actions.close = [] { say(QStringLiteral("closed")); };
        actions.setTab = [](IslandTab tab) { say(QStringLiteral("tab:") + islandTabName(tab)); };
        auto* view = new IslandOpenView(services, std::move(actions), window.get());
        view->setState({});
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(view);
        window->resize(600, 320);
        window->show();
    } else if (surface == QStringLiteral("radial")) {
        window = std::make_unique<QWidget>();
        window->setWindowTitle(QStringLiteral("TALVORN radial menu"));
        auto* ring = new RadialRing(window.get());
        ring->choose = [](int index) { say(QStringLiteral("chosen:%1").arg(index)); };
        ring->middle = [] { say(QStringLiteral("middle")); };
        ring->setValues({{RadialItem::fromCommand(RadialCommand::lockScreen), RadialItem::fromCommand(RadialCommand::maximize),
                          RadialItem::fromCommand(RadialCommand::center)},
                         std::nullopt, 140, true, true, 0, std::nullopt});
        auto* layout = new QVBoxLayout(window.get());
        layout->addWidget(ring);
        window->resize(420, 420);
        window->show();
    } else {
        say(QStringLiteral("usage: bar | island | radial"));
        return 2;
    }
    say(QStringLiteral("ready:%1").arg(QCoreApplication::applicationPid()));
    // A test that stopped before ending this program must not leave it running: it ends by itself.
    QTimer::singleShot(std::chrono::minutes(5), &application, [] {
        std::fputs("talvorn surfaces program: nobody ended it within 5 minutes\n", stderr);
        QCoreApplication::exit(3);
    });
    return application.exec();
}
