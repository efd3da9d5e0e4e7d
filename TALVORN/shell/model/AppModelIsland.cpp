// The notch island's place in the application model: its controller over the notch options of the
// interface settings, the screens and pointer of the session, and its window on the overlay facility.
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/island/controller/IslandDesktopPlatform.h"
#include "TALVORN/island/controller/IslandPanel.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/model/AppModel.h"
#include "platform/Platform.h"
#include "platform/pasteboard/DragPasteboard.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/power/Power.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace talvorn {

namespace {

IslandNotchOptions islandOptions(const InterfacePreferences& p) {
    IslandNotchOptions o;
    o.enabled = p.notchEnabled;
    switch (p.notchPresence) {
    case NotchPresence::changes:
        o.presence = IslandNotchOptions::Presence::changes;
        break;
    case NotchPresence::whileActive:
        o.presence = IslandNotchOptions::Presence::whileActive;
        break;
    case NotchPresence::hover:
        o.presence = IslandNotchOptions::Presence::hover;
        break;
    }
    o.onDisplaysWithoutNotch = p.notchOnDisplaysWithoutNotch;
    if (p.notchScreen) {
        switch (*p.notchScreen) {
        case NotchScreen::builtIn:
            o.screen = IslandNotchOptions::Screen::builtIn;
            break;
        case NotchScreen::menuBar:
            o.screen = IslandNotchOptions::Screen::menuBar;
            break;
        case NotchScreen::pointer:
            o.screen = IslandNotchOptions::Screen::pointer;
            break;
        }
    }
    o.activities = p.notchActivities;
    o.notices = p.notchNotices;
    o.replacesNotifications = p.notchReplacesNotifications;
    o.hiddenActivities = p.notchHiddenActivities;
    o.notchHaptics = p.notchHaptics;
    o.hapticFeedback = p.hapticFeedback;
    o.calendar = p.notchCalendar;
    o.mirror = p.notchMirror;
    o.shortcuts = p.notchShortcuts;
    o.hidesInFullScreen = p.notchHidesInFullScreen;
    o.downloads = p.notchDownloads;
    o.offersScreenshots = p.notchOffersScreenshots;
    o.levels = p.notchLevels;
    o.replacesIndicator = p.notchReplacesIndicator;
    o.focus = p.notchFocus;
    o.network = p.notchNetwork;
    o.disks = p.notchDisks;
    o.trashesDiskImages = p.notchTrashesDiskImages;
    o.notifications = p.notchNotifications;
    o.calls = p.notchCalls;
    o.hidesBanners = p.notchHidesBanners;
    o.lockScreen = p.notchLockScreen;
    o.glass = p.notchGlass;
    o.tabOrder = p.notchTabOrder;
    o.hiddenTabs = p.notchHiddenTabs;
    o.dropTiles = p.notchDropTiles;
    o.hoverDelay = p.notchHoverDelay;
    return o;
}

// Keeps the session's view of screens and pointer for as long as the controller that reads it.
class DesktopHolder final : public QObject {
public:
    DesktopHolder(std::unique_ptr<IslandDesktopPlatform> desktop, QObject* owner)
        : QObject(owner)
        , m_desktop(std::move(desktop)) {}

private:
    std::unique_ptr<IslandDesktopPlatform> m_desktop;
};

} // namespace

std::unique_ptr<IslandController> AppModel::makeIsland() {
    if (!m_platform.power || !m_platform.power->clock || !m_platform.windowSystem || !m_platform.overlayWindowing)
        return nullptr;
    auto desktop = std::make_unique<IslandDesktopPlatform>(*m_platform.windowSystem, m_platform.globalInput.get());
    IslandDesktopPlatform* screens = desktop.get();
    platform::OverlayWindowing* overlay = m_platform.overlayWindowing.get();
    platform::WindowSystem* windows = m_platform.windowSystem.get();
    QPointer<KeepAwakeController> awake(m_keepAwake.get());

    IslandController::Dependencies dependencies{
        *m_platform.power->clock, *desktop,
        [overlay, windows, screens](IslandController&) -> std::unique_ptr<IslandSurface> {
            return std::make_unique<IslandPanel>(
                IslandPanel::Dependencies{*overlay, windows, [screens] { return screens->primaryHeight(); }});
        },
        // The other tools join as their feeds are built; keep awake is the one here so far.
        [awake] {
            IslandInputs inputs;
            if (awake)
                inputs.awakeSessions = int(awake->sessions().size());
            return inputs;
        },
        m_platform.dragPasteboard.get(), m_platform.pasteboard.get()};
    auto island = std::make_unique<IslandController>(std::move(dependencies),
                                                     islandOptions(m_interfaceSettings->preferences()));
    IslandController* controller = island.get();
    new DesktopHolder(std::move(desktop), controller);

    InterfaceSettings* settings = m_interfaceSettings.get();
    connect(settings, &InterfaceSettings::preferencesChanged, controller,
            [controller, settings] { controller->applyOptions(islandOptions(settings->preferences())); });

    // A burst of changes of the other tools costs one refresh.
    auto* debounce = new QTimer(controller);
    debounce->setSingleShot(true);
    debounce->setInterval(60);
    connect(debounce, &QTimer::timeout, controller, [controller] { controller->refreshActivities(true); });
    if (awake)
        connect(awake.data(), &KeepAwakeController::changed, debounce, qOverload<>(&QTimer::start));

    const auto follow = [controller](QScreen* screen) {
        for (const auto signal : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged})
            connect(screen, signal, controller, &IslandController::screenParametersChanged);
    };
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, controller, [controller, follow](QScreen* screen) {
        follow(screen);
        controller->screenParametersChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, controller, &IslandController::screenParametersChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, controller, &IslandController::screenParametersChanged);
    return island;
}

} // namespace talvorn
