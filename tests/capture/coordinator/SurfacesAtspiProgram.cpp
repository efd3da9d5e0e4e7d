// One of the surfaces that float over other windows, on the X server of DISPLAY for a screen reader to
// read over the accessibility bus: "bar" the capture bar, "island" the opened island's content in a
// window named as the island's, "radial" a ring of three slices in a window named as the ring's. Prints
// "card" the card after a screenshot, shown without the keyboard by a coordinator that holds the
// capture bar's shortcut on that X server as TALVORN does. Prints "ready:<pid>" once shown, then one
// line for each press that reaches it ("asked:window", "chosen:1", "tab:shelf" …) and, for the card,
// one for each result its notification tells ("told:Copied").
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/devices/radial/RadialRingView.h"
#include "TALVORN/island/controller/IslandValues.h"
#include "TALVORN/island/views/IslandOpenView.h"
#include "TALVORN/kit/KitAccessibleEvents.h"
#include "TALVORN/kit/KitAnnouncement.h"
#include "TALVORN/kit/KitStyle.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/testing/FakeDefaults.h"
#include "platform/testing/FakePasteboard.h"
#include "platform/testing/FakeScreenCapture.h"
#include "platform/testing/FakeTrash.h"
#include "platform/x11/XcbEventDispatcher.h"
#include "tests/capture/page/CaptureFixtureFolder.h"

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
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

// A coordinator with every tile of the card on offer and its shortcuts held on the X server.
struct CardSurface {
    QTemporaryDir folder;
    platform::FakeDefaults defaults;
    platform::FakeScreenCapture screen;
    platform::FakePasteboard pasteboard;
    platform::FakeTrash trash;
    std::unique_ptr<platform::HotKeysXcb> hotKeys;
    std::unique_ptr<CaptureCoordinator> coordinator;

    // What went wrong, or nothing once the card shows.
    std::optional<QString> show() {
        auto x = platform::XcbEventDispatcher::open();
        if (!x)
            return QStringLiteral("no X connection for the hot keys");
        hotKeys = std::make_unique<platform::HotKeysXcb>(*x);
        CapturePreferences preferences;
        preferences.folderPath = folder.path();
        // The card stays as long as the test needs it.
        preferences.cardSeconds = 0;
        CapturePreferences::save(preferences, defaults);
        CaptureCoordinator::Dependencies dependencies{defaults, screen, &pasteboard};
        dependencies.registry =
            std::make_unique<GlobalShortcutRegistry>(*hotKeys, GlobalShortcutRegistry::signatureFrom("TVCP"));
        dependencies.trash = &trash;
        coordinator = std::make_unique<CaptureCoordinator>(std::move(dependencies));
        coordinator->textReader = [] { return nullptr; };
        coordinator->keepOnShelf = [](const QString&, std::function<void(std::expected<void, QString>)> done) { done({}); };
        coordinator->applyShortcuts(false, {}, true);
        if (coordinator->shortcutStates().value(QStringLiteral("bar")) != GlobalHotKeyRegistrationState::active)
            return QStringLiteral("the capture bar's shortcut could not be held");
        QImage picture(320, 200, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        picture.save(QDir(folder.path()).filePath(QStringLiteral("Shot.png")));
        const auto item = CaptureLibrary::makeItem(folder.path(), QStringLiteral("Shot.png"));
        if (!item)
            return QStringLiteral("the picture is not a capture");
        coordinator->showCard(*item);
        return std::nullopt;
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    KitStyle::apply(application);
    const QString surface = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    std::unique_ptr<CaptureFixtureFolder> capture;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<CardSurface> card;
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
    } else if (surface == QStringLiteral("card")) {
        card = std::make_unique<CardSurface>();
        if (const std::optional<QString> failure = card->show()) {
            say(QStringLiteral("failed:") + *failure);
            return 1;
        }
    } else {
        say(QStringLiteral("usage: bar | island | radial | card"));
        return 2;
    }
    say(QStringLiteral("ready:%1").arg(QCoreApplication::applicationPid()));
    // The card's arrival is told once, through a notification that is not on screen: what a reader was told.
    if (card)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QStringLiteral("captureCard") && top->isVisible())
                if (QAccessibleInterface* told = QAccessible::queryAccessibleInterface(KitAnnouncement::announcer(top)))
                    say(QStringLiteral("told:") + told->text(QAccessible::Name));
    // Then each result the card tells through its notification, as it is told.
    if (card)
        KitAccessibleEvents::setListener([](QAccessibleEvent& event) {
            QAccessibleInterface* told = QAccessible::queryAccessibleInterface(event.object());
            if (event.type() == QAccessible::ObjectShow && told && told->role() == QAccessible::Notification)
                say(QStringLiteral("told:") + told->text(QAccessible::Name));
        });
    // A test that stopped before ending this program must not leave it running: it ends by itself.
    QTimer::singleShot(std::chrono::minutes(5), &application, [] {
        std::fputs("talvorn surfaces program: nobody ended it within 5 minutes\n", stderr);
        QCoreApplication::exit(3);
    });
    return application.exec();
}
