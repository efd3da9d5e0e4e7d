#include "TALVORN/shell/entry/scenes/Scenes.h"

#include "TALVORN/shell/entry/scenes/AboutView.h"
#include "TALVORN/shell/entry/scenes/AcknowledgementsView.h"
#include "TALVORN/shell/entry/scenes/ActionMenuState.h"
#include "TALVORN/shell/entry/scenes/ApplicationMenuCommands.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/kit/KitScreenFit.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/shell/mainwindow/MainWindowView.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/settings/SettingsView.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/maintenance/onboarding/OnboardingView.h"
#include "TALVORN/maintenance/transferpage/ConfigurationTransferView.h"
#include "TALVORN/maintenance/update/UpdateWindowView.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "platform/defaults/Defaults.h"
#include "platform/x11/BackBuffer.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>
#include <algorithm>

namespace talvorn {

namespace {

const QSize mainWindowSize(1100, 720);

// A new window of its own opens over the window the user is in (else mid-screen), not at the
// screen's corner where the window manager would put an unplaced window.
void placeOverActiveWindow(QWidget& window) {
    QRect over;
    if (QWidget* active = QApplication::activeWindow())
        over = active->frameGeometry();
    else if (QScreen* screen = QGuiApplication::primaryScreen())
        over = screen->availableGeometry();
    if (over.isEmpty())
        return;
    QRect placed(QPoint(), window.size());
    placed.moveCenter(over.center());
    if (QScreen* screen = QGuiApplication::screenAt(over.center()))
        placed.moveTopLeft(QPoint(std::max(placed.left(), screen->availableGeometry().left()),
                                  std::max(placed.top(), screen->availableGeometry().top())));
    window.move(placed.topLeft());
}

// Where the main window was left, so a restart comes back to it: the page the shared router showed and
// whether the first main window was maximised.
const QString lastPageKey = QStringLiteral("talvorn.mainWindow.lastPage");
const QString maximizedKey = QStringLiteral("talvorn.mainWindow.maximized");

// Keeps the window's maximised state as the user sets it.
class MaximizedWatch final : public QObject {
public:
    MaximizedWatch(QWidget& window, platform::Defaults& defaults)
        : QObject(&window)
        , m_defaults(defaults) {
        window.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WindowStateChange)
            if (auto* window = qobject_cast<QWidget*>(watched); window && !window->isMinimized())
                static_cast<void>(m_defaults.setValue(maximizedKey, window->isMaximized()));
        return false;
    }

private:
    platform::Defaults& m_defaults;
};

void bringForward(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

} // namespace

const std::vector<Scenes::SingleScene>& Scenes::singleScenes() {
    static const std::vector<SingleScene> scenes = {
        {QStringLiteral("acknowledgements"), QStringLiteral("Acknowledgements"), QSize(560, 500),
         [](AppModel&, SceneBridge&) {
             return new AcknowledgementsView;
         },
         true},
        {QStringLiteral("diagnostics"), QStringLiteral("Diagnostics"), QSize(560, 500),
         [](AppModel& model, SceneBridge&) {
             return makeDiagnosticsView(model);
         }},
        {ConfigurationTransferView::identifier, QStringLiteral("Configuration"), ConfigurationTransferView::defaultSize,
         [](AppModel& model, SceneBridge&) {
             return makeConfigurationView(model);
         }},
        {QStringLiteral("update"), QStringLiteral("Software Update"), UpdateWindowView::size,
         [](AppModel& model, SceneBridge&) {
             return makeUpdateView(model);
         }},
        {QStringLiteral("welcome"), QStringLiteral("Welcome to TALVORN"), OnboardingView::windowSize(),
         [](AppModel& model, SceneBridge& bridge) {
             return makeOnboardingView(model, bridge);
         }},
        {QStringLiteral("about"), QStringLiteral("About TALVORN"), QSize(360, 260),
         [](AppModel&, SceneBridge&) {
             return new AboutView;
         }},
        {QStringLiteral("settings"), QStringLiteral("TALVORN Settings"),
         QSize(SettingsView::idealWidth, SettingsView::idealHeight),
         [](AppModel& model, SceneBridge& bridge) {
             return new SettingsView(model, bridge);
         }},
    };
    return scenes;
}

Scenes::Scenes(AppModel& model, SceneBridge& bridge, platform::Appearance* appearance, QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_bridge(bridge)
    , m_appearance(appearance) {
    m_bridge.setOpenWindowAction([this](const QString& identifier) { openWindow(identifier); });
    m_bridge.setOpenSettingsAction([this] { openWindow(QStringLiteral("settings")); });
    // The page left open comes back with the first window, when it still exists; later asks (a file
    // named at launch, the tour) go where they ask. A start that applied what the last run had to keep
    // aside opens Home, where that is said first.
    platform::Defaults* defaults = m_model.settingsStore().defaults().get();
    if (!defaults)
        return;
    NavigationRouter& router = m_model.router();
    if (const std::optional<QString> name = defaults->string(lastPageKey); name && m_model.unsavedWork().notices().isEmpty())
        if (const std::optional<TalvornDestination> page = destinationFromName(*name);
            page && router.destination() == TalvornDestination::home
            && std::ranges::any_of(destinationPageRows(), [&](const DestinationPageRow& row) { return row.destination == *page; }))
            router.showDestination(*page);
    connect(&router, &NavigationRouter::destinationChanged, this, [defaults, &router] {
        static_cast<void>(defaults->setValue(lastPageKey, destinationName(router.destination())));
    });
}

Scenes::~Scenes() {
    m_bridge.setOpenWindowAction({});
    m_bridge.setOpenSettingsAction({});
    for (const QPointer<QMainWindow>& window : std::as_const(m_mainWindows))
        delete window.data();
    for (const QPointer<QWidget>& window : std::as_const(m_singleWindows))
        delete window.data();
}

ActionMenuState& Scenes::actionMenu() {
    if (!m_actionMenu)
        m_actionMenu = std::make_unique<ActionMenuState>(m_model);
    return *m_actionMenu;
}

void Scenes::openWindow(const QString& identifier) {
    if (identifier == QLatin1String("main")) {
        openMainWindow();
        return;
    }
    for (const SingleScene& scene : singleScenes()) {
        if (scene.identifier == identifier) {
            openSingleWindow(scene);
            return;
        }
    }
}

QList<QMainWindow*> Scenes::mainWindows() const {
    QList<QMainWindow*> windows;
    for (const QPointer<QMainWindow>& window : m_mainWindows) {
        if (window)
            windows.append(window.data());
    }
    return windows;
}

QWidget* Scenes::singleWindow(const QString& identifier) const {
    for (const QPointer<QWidget>& window : m_singleWindows) {
        if (window && window->objectName() == identifier)
            return window.data();
    }
    return nullptr;
}

void Scenes::openPageWindow(TalvornDestination destination) {
    openMainWindow(destination);
}

void Scenes::openMainWindow(std::optional<TalvornDestination> initial) {
    m_mainWindows.removeAll(nullptr);
    auto* window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(QStringLiteral("main-%1").arg(++m_mainWindowCount));
    window->setWindowTitle(QStringLiteral("TALVORN"));
    // Shown before its sidebar's rows and its page are built: the window manager maps it meanwhile,
    // a wait that otherwise came after them, and the first frame still holds them all.
    auto* view = new MainWindowView(m_model, initial, destinationPageRows(), nullptr,
                                    MainWindowView::Build::frameFirst);
    view->setActions({
        .openWindow = [this](TalvornDestination destination) { openPageWindow(destination); },
        // The settings window opens on the tab it was last left on until it can be told the tab.
        .openShortcutSettings =
            [this] {
                if (m_bridge.openSettingsAction())
                    m_bridge.openSettingsAction()();
            },
        .openWelcome = [this] { openWindow(QStringLiteral("welcome")); },
    });
    window->setCentralWidget(view);
    new ApplicationMenuCommands(*window->menuBar(), m_model, actionMenu(), m_bridge);
    KitScreenFit::resize(*window, mainWindowSize);
    if (m_appearance)
        KitEnvironment::follow(*m_appearance, window);
    // The first ordinary window comes back maximised when it was left so; its normal size stays the
    // default one to return to.
    if (platform::Defaults* defaults = m_model.settingsStore().defaults().get(); defaults && !initial) {
        if (m_mainWindows.isEmpty() && defaults->boolean(maximizedKey).value_or(false))
            window->setWindowState(window->windowState() | Qt::WindowMaximized);
        new MaximizedWatch(*window, *defaults);
    }
    m_mainWindows.append(window);
    bringForward(*window);
    view->fill();
    // While the window manager maps it: its first paint then fills memory that is already there.
    platform::prepareBackBuffer(*window);
}

void Scenes::openSingleWindow(const SingleScene& scene) {
    if (QWidget* existing = singleWindow(scene.identifier)) {
        if (existing->isMinimized())
            existing->showNormal();
        bringForward(*existing);
        return;
    }
    m_singleWindows.removeAll(nullptr);
    auto* window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setObjectName(scene.identifier);
    window->setWindowTitle(scene.title);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scene.makeContent(m_model, m_bridge));
    // These windows have no menu bar of their own: Quit is reachable from them as from the main window.
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), window);
    QObject::connect(quit, &QShortcut::activated, window, [this] { m_bridge.requestQuit(); });
    if (scene.escapeCloses) {
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
    }
    KitScreenFit::resize(*window, scene.defaultSize);
    placeOverActiveWindow(*window);
    if (m_appearance)
        KitEnvironment::follow(*m_appearance, window);
    m_singleWindows.append(window);
    bringForward(*window);
}

} // namespace talvorn
