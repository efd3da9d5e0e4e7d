#include "platform/Platform.h"

#include "platform/apps/ApplicationIdentityLinux.h"
#include "platform/capture/ColorSamplerDesktop.h"
#include "platform/capture/ScreenCapturePortal.h"
#include "platform/capture/ScreenCaptureUnsupported.h"
#include "platform/capture/WebPagesChromium.h"
#include "platform/displays/DisplayServerRandr.h"
#include "platform/capture/ScreenCaptureXcb.h"
#include "platform/apps/DesktopEntryIndex.h"
#include "platform/apps/ProcApplicationReader.h"
#include "platform/apps/WindowPropertyReaderXcb.h"
#include "platform/accessibility/AccessibilityTree.h"
#include "platform/accessibility/AccessibilityTreeAtspi.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/accessibility/AccessibilityTrustUnsupported.h"
#include "platform/accessibility/AccessibilityTrustX11.h"
#include "platform/appearance/Appearance.h"
#include "platform/appearance/AppearancePortal.h"
#include "platform/desktop/DesktopPictures.h"
#include "platform/files/MailComposerPortal.h"
#include "platform/statusitems/HidingStatusBarLinux.h"
#include "platform/systemactions/SystemActionsLinux.h"
#include "platform/audio/AudioSystemPulse.h"
#include "platform/backlight/BacklightSysfs.h"
#include "platform/feedbacksound/FeedbackSoundCanberra.h"
#include "platform/indicatorkeys/IndicatorKeysUnsupported.h"
#include "platform/indicatorkeys/IndicatorKeysXcb.h"
#include "platform/network/NetworkPathNetworkManager.h"
#include "platform/sockets/ListeningSocketsLinux.h"
#include "platform/disks/DiskVolumesUDisks.h"
#include "platform/focus/DoNotDisturbDBus.h"
#include "platform/focus/DoNotDisturbGSettings.h"
#include "platform/notifications/NotificationMonitorDBus.h"
#include "platform/calendar/EdsCalendar.h"
#include "platform/calendar/IcsCalendar.h"
#include "platform/camera/CameraSystemLinux.h"
#include "platform/displays/ExtraBrightnessHardware.h"
#include "platform/autostart/LaunchAtLogin.h"
#include "platform/autostart/LaunchAtLoginXdg.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/DefaultsSqlite.h"
#include "platform/files/Trash.h"
#include "platform/input/CaretLocator.h"
#include "platform/input/CaretLocatorAtspi.h"
#include "platform/input/CaretLocatorUnsupported.h"
#include "platform/selection/SelectionReaderAtspi.h"
#include "platform/selection/SelectionReaderXcb.h"
#include "platform/input/InjectionLedger.h"
#include "platform/input/HyperKeyXkb.h"
#include "platform/input/KeyGuardXcb.h"
#include "platform/input/SideButtonsXcb.h"
#include "platform/input/KeyListener.h"
#include "platform/input/KeyListenerUnsupported.h"
#include "platform/input/KeyListenerXcb.h"
#include "platform/input/KeySender.h"
#include "platform/input/KeySenderUnsupported.h"
#include "platform/input/KeySenderXtest.h"
#include "platform/mediakeys/MediaKeysUnsupported.h"
#include "platform/mediakeys/MediaKeysXtest.h"
#include "platform/overlay/OverlayWindowingUnsupported.h"
#include "platform/overlay/OverlayWindowingXcb.h"
#include "platform/pasteboard/DragPasteboardXcb.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/pasteboard/PasteboardUnsupported.h"
#include "platform/pasteboard/PasteboardXcb.h"
#include "platform/files/FileManagerDBus.h"
#include "platform/files/TrashFreedesktop.h"
#include "platform/hotkeys/HotKeys.h"
#include "platform/hotkeys/HotKeysUnsupported.h"
#include "platform/hotkeys/HotKeysXcb.h"
#include "platform/instances/RunningApplications.h"
#include "platform/instances/RunningApplicationsProc.h"
#include "platform/instances/WindowActivation.h"
#include "platform/instances/WindowActivationUnsupported.h"
#include "platform/instances/WindowActivationXcb.h"
#include "platform/keychain/KeychainSecretService.h"
#include "platform/keyboard/KeyboardState.h"
#include "platform/keyboard/KeyboardStateUnsupported.h"
#include "platform/keyboard/KeyboardStateX11.h"
#include "platform/notifications/Notifications.h"
#include "platform/notifications/NotificationsDBus.h"
#include "platform/statusitems/StatusItemsLinux.h"
#include "platform/permissions/Permissions.h"
#include "platform/permissions/PermissionsLinux.h"
#include "platform/power/Power.h"
#include "platform/processes/ProcessLauncher.h"
#include "platform/processes/ProcessLauncherPosix.h"
#include "platform/terminals/TerminalMultiplexerTmux.h"
#include "platform/sensors/HardwareSensors.h"
#include "platform/speech/SpeechRecognizerPocketSphinx.h"
#include "platform/sensors/HardwareSensorsLinux.h"
#include "platform/input/GlobalInputUnsupported.h"
#include "platform/input/GlobalInputXcb.h"
#include "platform/previews/WindowPreviewsUnsupported.h"
#include "platform/previews/WindowPreviewsXcb.h"
#include "platform/switcherinput/SwitcherInputUnsupported.h"
#include "platform/switcherinput/SwitcherInputXcb.h"
#include "platform/input/PointerDevicesUnsupported.h"
#include "platform/input/PointerDevicesXcb.h"
#include "platform/input/WheelDevicesEvdev.h"
#include "platform/windows/DockIconsXcb.h"
#include "platform/processes/ProcessHandlesPidfd.h"
#include "platform/windows/WindowSystem.h"
#include "platform/windows/WindowSystemUnsupported.h"
#include "platform/windows/WindowManagerTiling.h"
#include "platform/windows/WindowSystemXcb.h"
#include "platform/x11/DisplaySession.h"
#include "platform/x11/XcbConnection.h"
#include "platform/x11/XcbDpms.h"
#include "platform/x11/XcbEventDispatcher.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <future>
#include <optional>
#include <span>
#include <vector>
#include <cstdlib>
#include <xcb/res.h>
#include <xcb/xinput.h>

namespace talvorn::platform {

// The typing facilities start as "not supported here", so a platform assembled by hand (tests) has
// honest answers for them; probe() puts the real backends in.
Platform::Platform()
    : pasteboard(std::make_unique<PasteboardUnsupported>())
    , injectionLedger(std::make_shared<InjectionLedger>())
    , keyListener(std::make_unique<KeyListenerUnsupported>(
          QStringLiteral("Typing shortcuts and emoji typing are not available in this session.")))
    , keySender(std::make_unique<KeySenderUnsupported>())
    , mediaKeys(std::make_unique<MediaKeysUnsupported>())
    , caretLocator(std::make_unique<CaretLocatorUnsupported>())
    , selectionReader(std::make_shared<SelectionReaderUnsupported>(
          QStringLiteral("Selected text can be read only in an X11 session.")))
    , screenCapture(std::make_unique<ScreenCaptureUnsupported>())
    , webPages(std::make_unique<WebPagesUnsupported>())
    , overlayWindowing(std::make_unique<OverlayWindowingUnsupported>()) {}
Platform::Platform(Platform&&) noexcept = default;
Platform& Platform::operator=(Platform&&) noexcept = default;
Platform::~Platform() = default;

namespace {

// The atoms the backends made below ask for one at a time as they are made.
constexpr const char* startupAtoms[] = {
    "_NET_CLIENT_LIST",   "_NET_SUPPORTING_WM_CHECK", "_NET_SUPPORTED",
    "_NET_ACTIVE_WINDOW", "_NET_MOVERESIZE_WINDOW",   "_NET_CURRENT_DESKTOP",
    "_NET_WM_PID",
};

struct HeadStartConnection {
    std::expected<XcbConnection, XcbConnection::Failure> connection;
    std::optional<XcbEventDispatcher::KeyboardExtension> keyboard;
    std::optional<XcbEventDispatcher::InputExtension> input;
    // Whether Shift was held as the connection opened: the launch asks it to choose safe mode.
    std::optional<bool> shiftHeld;
    // Why other windows cannot be arranged (empty: they can), which the model asks as it is made.
    std::optional<QString> trustReason;
};

// The media keys', the hyper key's, the selection's owner watch and the drag's connections, made one
// after another on one thread: made on the main thread, each cost it half a millisecond. What watches
// a connection from the event loop is made from it on the main thread.
struct OwnConnections {
    std::unique_ptr<MediaKeysXtest> mediaKeys;
    HyperKeyXkb::Connection hyperKey;
    std::shared_ptr<SelectionReaderXcb> selection;
    DragPasteboardXcb::Connection drag;
};

// The clipboard's and the typed keys' backends each open an X connection of their own, which is
// mostly waiting for the server's answers, and so do the others above: each on a thread of its own.
struct SideConnections {
    std::future<std::unique_ptr<PasteboardXcb>> pasteboard;
    std::future<std::unique_ptr<KeySenderXtest>> keySender;
    std::future<OwnConnections> own;
};

SideConnections openSideConnections(const std::shared_ptr<InjectionLedger>& ledger) {
    return SideConnections{
        std::async(std::launch::async, [] { return PasteboardXcb::open(); }),
        std::async(std::launch::async, [ledger] { return KeySenderXtest::open(ledger); }),
        std::async(std::launch::async,
                   [] {
                       return OwnConnections{MediaKeysXtest::open(), HyperKeyXkb::Connection::open(),
                                             std::make_shared<SelectionReaderXcb>(),
                                             DragPasteboardXcb::connect()};
                   }),
    };
}

} // namespace

struct Platform::HeadStart::State {
    std::future<HeadStartConnection> x11;
    // The ledger the typed keys' sender was opened with, which the listener made later must share.
    std::shared_ptr<InjectionLedger> injectionLedger;
    SideConnections sideConnections;
    QString config;
    std::future<std::shared_ptr<DefaultsSqlite>> defaults;
};

Platform::HeadStart::HeadStart() = default;
Platform::HeadStart::HeadStart(HeadStart&&) noexcept = default;
Platform::HeadStart& Platform::HeadStart::operator=(HeadStart&&) noexcept = default;
Platform::HeadStart::~HeadStart() = default;

Platform::HeadStart Platform::startProbing(const Paths& paths) {
    HeadStart head;
    head.state = std::make_unique<HeadStart::State>();
    head.state->config = paths.config;
    head.state->defaults = std::async(std::launch::async,
                                      [folder = paths.config] { return std::make_shared<DefaultsSqlite>(folder); });
    // Connecting is mostly waiting for the server's answers, which would otherwise come after Qt's own
    // start; whether the session is X11 is only known once Qt has chosen its platform.
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        head.state->x11 = std::async(std::launch::async, [] {
            HeadStartConnection opened{XcbConnection::open(QString()), {}, {}, {}, {}};
            // The connection's first round trips, made here rather than one after another on the main
            // thread as each backend is made.
            if (opened.connection) {
                // The extensions the window system, the system actions and the input backends look up.
                for (xcb_extension_t* extension : {&xcb_input_id, &xcb_res_id, &xcbDpmsExtension})
                    xcb_prefetch_extension_data(opened.connection->get(), extension);
                // With the window system's, which it would otherwise ask for on the main thread.
                std::vector<const char*> atoms(std::begin(startupAtoms), std::end(startupAtoms));
                const std::span<const char* const> windowAtoms = WindowSystemXcb::atomNamesAsked();
                atoms.insert(atoms.end(), windowAtoms.begin(), windowAtoms.end());
                opened.connection->keepAtoms(atoms);
                opened.keyboard = XcbEventDispatcher::negotiateKeyboard(*opened.connection);
                opened.input = XcbEventDispatcher::negotiateInput(*opened.connection);
                xcb_connection_t* c = opened.connection->get();
                if (xcb_query_pointer_reply_t* pointer =
                        xcb_query_pointer_reply(c, xcb_query_pointer(c, opened.connection->root()), nullptr)) {
                    opened.shiftHeld = (pointer->mask & XCB_KEY_BUT_MASK_SHIFT) != 0;
                    std::free(pointer);
                }
                opened.trustReason = AccessibilityTrustX11::readAtLaunch(*opened.connection);
            }
            return opened;
        });
    // Begun now too rather than in the probe: on a busy machine each of these threads waits its turn
    // for a processor and the server's answers, and the probe waited for the last of them.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        head.state->injectionLedger = std::make_shared<InjectionLedger>();
        head.state->sideConnections = openSideConnections(head.state->injectionLedger);
    }
    return head;
}

Platform Platform::probe(const Paths& paths, HeadStart head)
{
    Platform platform;
    platform.paths = paths;
    // The settings database is opened (and on the first run created) on another thread while Qt
    // starts and the backends below connect to the X server and the bus; none of them reads a setting.
    std::future<std::shared_ptr<DefaultsSqlite>> defaults;
    if (head.state && head.state->defaults.valid() && head.state->config == paths.config)
        defaults = std::move(head.state->defaults);
    else
        defaults = std::async(std::launch::async,
                              [folder = paths.config] { return std::make_shared<DefaultsSqlite>(folder); });
    platform.processLauncher = std::make_unique<ProcessLauncherPosix>();
    platform.terminalMultiplexer = std::make_shared<TerminalMultiplexerTmux>();
    platform.processHandles = std::make_unique<ProcessHandlesPidfd>();

    const DisplaySession::Kind session = DisplaySession::decide(DisplaySession::current());
    SideConnections side;
    std::optional<bool> shiftHeldAtLaunch;
    std::optional<QString> trustReasonAtLaunch;
    if (session == DisplaySession::Kind::x11) {
        if (head.state && head.state->sideConnections.pasteboard.valid()) {
            side = std::move(head.state->sideConnections);
            platform.injectionLedger = head.state->injectionLedger;
        } else {
            side = openSideConnections(platform.injectionLedger);
        }
        HeadStartConnection opened = head.state && head.state->x11.valid()
                                         ? head.state->x11.get()
                                         : HeadStartConnection{XcbConnection::open(QString()), {}, {}, {}, {}};
        if (opened.connection)
            platform.x11 =
                XcbEventDispatcher::create(*std::move(opened.connection), opened.keyboard, opened.input);
        shiftHeldAtLaunch = opened.shiftHeld;
        trustReasonAtLaunch = opened.trustReason;
    }

    platform.statusItems = std::make_unique<StatusItemsLinux>(QString(), platform.x11);
    platform.hidingStatusBar = std::make_unique<HidingStatusBarLinux>();

    std::shared_ptr<const WindowPropertyReader> windows;
    if (platform.x11) {
        // The reader makes requests on the shared connection, so it keeps the connection alive.
        windows = std::shared_ptr<const WindowPropertyReader>(
            new WindowPropertyReaderXcb(platform.x11->get()),
            [x = platform.x11](const WindowPropertyReader* reader) { delete reader; });
    }
    // The applications folders are read after the first frame, which names no application.
    auto entries = std::make_shared<DesktopEntryIndex>(DesktopEntryIndex::Locations::fromEnvironment(),
                                                       DesktopEntryIndex::settleMillisecondsByDefault, nullptr,
                                                       DesktopEntryIndex::Reading::later);
    platform.afterFirstFrame.push_back([entries = std::weak_ptr(entries)] {
        if (const auto index = entries.lock())
            index->beginReading();
    });
    auto identity = std::make_unique<ApplicationIdentityLinux>(std::move(entries), ProcApplicationReader(), std::move(windows));
    // The watch on clients that connect opens two connections of its own and waits for the server's
    // answers on each; the first copier it can name is one that connects after the first window.
    if (platform.x11)
        platform.afterFirstFrame.push_back([watched = identity.get()] { (void)watched->catchCopiersAsTheyConnect(); });
    platform.applicationIdentity = std::move(identity);
    platform.runningApplications = std::make_unique<RunningApplicationsProc>(
        paths.runtime, QStringLiteral("/proc"), platform.x11, platform.applicationIdentity.get());

    if (platform.x11) {
        platform.keyboardState =
            std::make_unique<KeyboardStateX11>(platform.x11, shiftHeldAtLaunch);
        platform.accessibilityTrust =
            std::make_unique<AccessibilityTrustX11>(platform.x11, 0, std::move(trustReasonAtLaunch));
        platform.hotKeys = std::make_unique<HotKeysXcb>(platform.x11);
        platform.indicatorKeys = std::make_unique<IndicatorKeysXcb>(platform.x11);
        platform.windowActivation = std::make_unique<WindowActivationXcb>();
        platform.windowSystem =
            std::make_unique<WindowSystemXcb>(platform.x11, platform.applicationIdentity.get());
        platform.globalInput = std::make_unique<GlobalInputXcb>(platform.x11);
        platform.switcherInput = std::make_unique<SwitcherInputXcb>(platform.x11);
        // Connected after the first frame, which shows no preview, and before the window switcher
        // asks whether it can show any.
        auto previews = std::make_unique<WindowPreviewsXcb>();
        platform.afterFirstFrame.push_back([connecting = previews.get()] { connecting->beginConnecting(); });
        platform.windowPreviews = std::move(previews);
        platform.pointerDevices = std::make_unique<PointerDevicesXcb>(platform.x11);
        platform.dockIcons = std::make_unique<DockIconsXcb>(platform.x11);
        platform.screenCapture = std::make_unique<ScreenCaptureXcb>(QString(), ScreenCaptureXcb::Server::answered);
        platform.displayServer = std::make_unique<DisplayServerRandr>();
        platform.extraBrightness = std::make_unique<ExtraBrightnessHardwareX11>();
    } else if (session == DisplaySession::Kind::wayland) {
        // The pixels come through the desktop's screenshot portal; our own windows run under XWayland.
        platform.screenCapture = std::make_unique<ScreenCapturePortal>(ScreenCapturePortal::followApplicationScreens());
        platform.keyboardState = std::make_unique<KeyboardStateUnsupported>();
        platform.accessibilityTrust = std::make_unique<AccessibilityTrustUnsupported>(QStringLiteral(
            "TALVORN can arrange other applications' windows only in an X11 session; under Wayland it "
            "cannot reach them."));
        platform.hotKeys = std::make_unique<HotKeysUnsupported>(QStringLiteral(
            "Global shortcuts need an X11 session; under Wayland TALVORN cannot grab keys for other "
            "applications."));
    } else if (session == DisplaySession::Kind::x11) {
        platform.keyboardState = std::make_unique<KeyboardStateUnsupported>();
        platform.accessibilityTrust = std::make_unique<AccessibilityTrustX11>(nullptr);
        platform.hotKeys = std::make_unique<HotKeysUnsupported>(QStringLiteral(
            "TALVORN could not connect to the X server, so global shortcuts are not available."));
    } else {
        platform.keyboardState = std::make_unique<KeyboardStateUnsupported>();
        platform.accessibilityTrust = std::make_unique<AccessibilityTrustUnsupported>();
        platform.hotKeys = std::make_unique<HotKeysUnsupported>();
    }
    if (!platform.windowActivation)
        platform.windowActivation = std::make_unique<WindowActivationUnsupported>();
    if (!platform.indicatorKeys)
        platform.indicatorKeys = std::make_unique<IndicatorKeysUnsupported>();
    if (!platform.switcherInput)
        platform.switcherInput = std::make_unique<SwitcherInputUnsupported>(
            session == DisplaySession::Kind::wayland
                ? QStringLiteral("The window switcher's shortcut needs an X11 session; under Wayland TALVORN "
                                 "cannot hold the keyboard for it.")
                : QString());
    if (!platform.windowPreviews)
        platform.windowPreviews = std::make_unique<WindowPreviewsUnsupported>();
    if (platform.x11) {
        if (auto opened = side.pasteboard.get())
            platform.pasteboard = std::move(opened);
        if (auto sender = side.keySender.get())
            platform.keySender = std::move(sender);
        OwnConnections connected = side.own.get();
        if (connected.mediaKeys)
            platform.mediaKeys = std::move(connected.mediaKeys);
        platform.keyListener = std::make_unique<KeyListenerXcb>(platform.injectionLedger);
        platform.keyGuard = std::make_unique<KeyGuardXcb>();
        platform.hyperKey = std::make_unique<HyperKeyXkb>(std::move(connected.hyperKey));
        platform.sideButtons = std::make_unique<SideButtonsXcb>();
        // Both join the accessibility bus after the first frame: the calls that find it wait on the
        // session bus, which the start's own first calls are waiting on meanwhile.
        auto caret = std::make_unique<CaretLocatorAtspi>(QString(), AccessibilityBusJoin::later);
        platform.afterFirstFrame.push_back([joining = caret.get()] { joining->join(); });
        platform.caretLocator = std::move(caret);
        // The focused application's accessible text first, its role checked; the X selection behind it.
        auto selection = std::make_shared<SelectionReaderAtspi>(
            std::move(connected.selection), [] { return SelectionReaderXcb::activeWindowProcess(); }, QString(),
            AccessibilityBusJoin::later);
        platform.afterFirstFrame.push_back([joining = std::weak_ptr(selection)] {
            if (const auto reader = joining.lock())
                reader->join();
        });
        platform.selectionReader = std::move(selection);
        // Qt's own windows are on Qt's connection, so the shapes go there too.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            platform.overlayWindowing = std::make_unique<OverlayWindowingXcb>();
        platform.dragPasteboard = DragPasteboardXcb::open(std::move(connected.drag));
    } else {
        platform.keyListener = std::make_unique<KeyListenerUnsupported>(
            session == DisplaySession::Kind::wayland
                ? QStringLiteral("Typing shortcuts and emoji typing need an X11 session; under Wayland TALVORN "
                                 "cannot read what you type in other applications.")
                : QStringLiteral("Typing shortcuts and emoji typing need an X server, and none answers."));
        platform.selectionReader = std::make_shared<SelectionReaderUnsupported>(
            session == DisplaySession::Kind::wayland
                ? QStringLiteral("The bar over selected text needs an X11 session: Wayland is not supported.")
                : QStringLiteral("The bar over selected text needs an X server, and none answers."));
    }
    if (!platform.keyGuard)
        platform.keyGuard = std::make_unique<KeyGuardUnsupported>();
    if (!platform.hyperKey)
        platform.hyperKey = std::make_unique<HyperKeyUnsupported>();
    if (!platform.sideButtons)
        platform.sideButtons = std::make_unique<SideButtonsUnsupported>();
    if (!platform.globalInput)
        platform.globalInput = std::make_unique<GlobalInputUnsupported>();
    if (!platform.pointerDevices)
        platform.pointerDevices = std::make_unique<PointerDevicesUnsupported>();
    platform.wheelDevices = std::make_unique<WheelDevicesEvdev>();
    // The backends on the session bus come after the X server's: the application connects to the bus on
    // another thread meanwhile, and the first of them would otherwise wait for it.
    platform.notifications = std::make_unique<NotificationsDBus>();
    platform.keychain = std::make_unique<KeychainSecretService>();
    platform.appearance = std::make_unique<AppearancePortal>();
    platform.desktopPictures =
        makeDesktopPictures(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), platform.x11 != nullptr);
    platform.mailComposer = std::make_unique<MailComposerPortal>();
    // Call applications' windows are read on the accessibility bus, each program told by its process.
    platform.accessibilityTree = std::make_unique<AccessibilityTreeAtspi>(
        [identity = platform.applicationIdentity.get()](qint64 pid) -> std::optional<QString> {
            return identity ? identity->identifyProcess(pid) : std::nullopt;
        });
    // applicationSupport is <data home>/TALVORN.
    platform.trash = std::make_unique<TrashFreedesktop>(QFileInfo(paths.applicationSupport).path());
    platform.fileManager = std::make_unique<FileManagerDBus>();
    platform.launchAtLogin =
        std::make_unique<LaunchAtLoginXdg>(paths.autostart, QCoreApplication::applicationFilePath());
    platform.power = std::make_unique<Power>(Power::probe({}, platform.x11));
    // The hardware monitors are read under the same root as the power supply, so a fixture tree
    // replaces both.
    platform.hardwareSensors = std::make_unique<HardwareSensorsLinux>(platform.power->sysRoot);
    platform.webPages = std::make_unique<WebPagesChromium>();
    // Profiles of web page captures that a killed run left behind go at the next start, off the main
    // thread and after the first window: reading a temporary folder of thousands of entries took a core
    // for several milliseconds while that window was built.
    platform.afterFirstFrame.push_back(
        [] { (void)QtConcurrent::run([] { WebPagesChromium::sweepLeftoverProfiles(QDir::tempPath()); }); });
    platform.windowManagerTiling = std::make_unique<WindowManagerTiling>(WindowManagerTiling::Folders::standard());
    if (!platform.windowSystem)
        platform.windowSystem = std::make_unique<WindowSystemUnsupported>(
            session == DisplaySession::Kind::wayland
                ? QStringLiteral("TALVORN can arrange other applications' windows only in an X11 session; "
                                 "under Wayland it cannot reach them.")
                : QString());
    platform.systemActions = std::make_unique<SystemActionsLinux>(
        SystemActionsLinux::Dependencies::standard(platform.appearance.get(), platform.x11));
    platform.audio = std::make_shared<AudioSystemPulse>();
    platform.backlight = std::make_unique<BacklightSysfs>();
    platform.feedbackSound = std::make_unique<FeedbackSoundCanberra>();
    platform.networkPath = std::make_unique<NetworkPathNetworkManager>();
    platform.listeningSockets = std::make_unique<ListeningSocketsLinux>();
    platform.diskVolumes = std::make_unique<DiskVolumesUDisks>();
    // Plasma and Xfce tell it on the bus; any other desktop is asked GNOME's setting.
    if (const auto desktop = DoNotDisturbDBus::fromCurrentDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP")))
        platform.doNotDisturb = std::make_unique<DoNotDisturbDBus>(*desktop);
    else
        platform.doNotDisturb = std::make_unique<DoNotDisturbGSettings>();
    platform.notificationMonitor = std::make_unique<NotificationMonitorDBus>();
    // The desktop's calendar service; without one, Evolution's local calendar and to-do list in the
    // user's data folder, beside ours.
    platform.calendarStore = std::make_unique<EdsCalendar>(
        std::make_unique<IcsCalendar>(IcsCalendar::evolutionLocal(QFileInfo(paths.applicationSupport).path())));
    platform.cameras = std::make_unique<CameraSystemLinux>();
    // Our overlay only where Qt's own windows are X11 windows that can hold the pointer.
    platform.colorSampler = std::make_unique<ColorSamplerDesktop>(
        *platform.screenCapture, platform.x11 && QGuiApplication::platformName() == QLatin1String("xcb"));
    platform.speech = std::make_shared<SpeechRecognizerPocketSphinx>();
    platform.permissions = std::make_unique<PermissionsLinux>(PermissionsLinux::Session::fromEnvironment(
        platform.accessibilityTrust.get(), platform.x11 != nullptr));
    platform.defaults = defaults.get();
    return platform;
}

} // namespace talvorn::platform
