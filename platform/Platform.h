#pragma once

#include "platform/paths/Paths.h"

#include <functional>
#include <memory>
#include <vector>

namespace talvorn::platform {

class Defaults;
class RunningApplications;
class KeyboardState;
class ProcessLauncher;
class HotKeys;
class AccessibilityTrust;
class AccessibilityTree;
class Notifications;
class Appearance;
class DesktopPictures;
class MailComposer;
class Trash;
class FileManager;
class HardwareSensors;
class WindowActivation;
class XcbEventDispatcher;
class ApplicationIdentity;
class Permissions;
class StatusItems;
class Keychain;
class LaunchAtLogin;
class WindowSystem;
class TerminalMultiplexer;
class WindowManagerTiling;
class GlobalInput;
class SwitcherInput;
class WindowPreviews;
class PointerDevices;
class WheelDevices;
class DockIcons;
class ProcessHandles;
struct Power;
class InjectionLedger;
class KeyGuard;
class HyperKey;
class SideButtons;
class KeyListener;
class KeySender;
class Pasteboard;
class CaretLocator;
class ScreenCapture;
class ColorSampler;
class DisplayServer;
class WebPages;
class SystemActions;
class OverlayWindowing;
class DragPasteboard;
class HidingStatusBar;
class AudioSystem;
class Backlight;
class IndicatorKeys;
class FeedbackSound;
class NetworkPath;
class ListeningSockets;
class DiskVolumes;
class DoNotDisturb;
class NotificationMonitor;
class CalendarStore;
class SpeechRecognizer;
class CameraSystem;
class ExtraBrightnessHardware;
class MediaKeys;
class SelectionReader;

// Every facility the application reaches the system through. Built once in main from a probe of the
// session (Platform::probe) and handed to AppModel; tests build one from the fakes in
// platform/testing. No feature reads the real system any other way.
struct Platform {
    Platform();
    Platform(Platform&&) noexcept;
    Platform& operator=(Platform&&) noexcept;
    ~Platform();

    Paths paths;
    // Shared: the hang watchdog's thread writes to it too.
    std::shared_ptr<Defaults> defaults;
    // Before runningApplications, which names applications through it.
    std::unique_ptr<ApplicationIdentity> applicationIdentity;
    std::unique_ptr<RunningApplications> runningApplications;
    std::unique_ptr<KeyboardState> keyboardState;
    std::unique_ptr<ProcessLauncher> processLauncher;
    // tmux's panes, where an agent's terminal is a pane; shared with the session locator that asks it.
    std::shared_ptr<TerminalMultiplexer> terminalMultiplexer;
    std::unique_ptr<HotKeys> hotKeys;
    std::unique_ptr<AccessibilityTrust> accessibilityTrust;
    // Other programs' element trees, read for the call banners the island answers; null in tests that
    // do not ask for it.
    std::unique_ptr<AccessibilityTree> accessibilityTree;
    std::unique_ptr<Notifications> notifications;
    std::unique_ptr<Appearance> appearance;
    // The picture on each display's desktop, by the desktop that runs (GNOME, Plasma, XFCE, a bare X
    // server); "not supported here" elsewhere.
    std::unique_ptr<DesktopPictures> desktopPictures;
    std::unique_ptr<Trash> trash;
    // The desktop's file manager, for reveals; null where none is asked (tests on fakes).
    std::unique_ptr<FileManager> fileManager;
    std::unique_ptr<HardwareSensors> hardwareSensors;
    std::unique_ptr<WindowActivation> windowActivation;
    // After accessibilityTrust, which it reads.
    std::unique_ptr<Permissions> permissions;
    // The items the application places in the desktop's tray.
    std::unique_ptr<StatusItems> statusItems;
    // Lengths of the application's own items for hiding other icons; null where none was made.
    std::unique_ptr<HidingStatusBar> hidingStatusBar;
    // Secrets in the desktop's keyring (the Secret Service); an existing item is never replaced.
    std::unique_ptr<Keychain> keychain;
    // Whether the desktop opens TALVORN at login.
    std::unique_ptr<LaunchAtLogin> launchAtLogin;
    // Other applications' windows and the monitors' usable areas. After applicationIdentity, which
    // names the windows' applications.
    std::unique_ptr<WindowSystem> windowSystem;
    // The window manager's own edge tiling, read from its settings; null reads none (as in tests that
    // do not ask for it).
    std::unique_ptr<WindowManagerTiling> windowManagerTiling;
    // The pointer and keys of the whole session, watched for edge snapping, hints and the title-bar
    // palette.
    std::unique_ptr<GlobalInput> globalInput;
    // The window switcher's held shortcut and keyboard, and the active window and desktop it follows.
    std::unique_ptr<SwitcherInput> switcherInput;
    // Pictures of other windows for the switcher's panel.
    std::unique_ptr<WindowPreviews> windowPreviews;
    // The acceleration and click settings of mice and touchpads.
    std::unique_ptr<PointerDevices> pointerDevices;
    // The wheel mice taken over, for smooth, one-way and sideways scrolling.
    std::unique_ptr<WheelDevices> wheelDevices;
    // The desktop's docks and where they draw each window's icon; null without an X server.
    std::unique_ptr<DockIcons> dockIcons;
    // Other processes pinned so that they can be asked to quit.
    std::unique_ptr<ProcessHandles> processHandles;
    // Keep-awake's lock, power events and supply, clocks and processes.
    std::unique_ptr<Power> power;
    // The one X connection the X11 backends above share; null outside an X11 session or when no X
    // server answered. Kept here for backends added later (they take it by constructor).
    std::shared_ptr<XcbEventDispatcher> x11;
    // The desktop's clipboard, on a connection of its own.
    std::unique_ptr<Pasteboard> pasteboard;
    // Typed keys of every application (only while a feature listens) and synthetic keys; the sender
    // records its keys in the ledger so the listener knows them as ours.
    std::shared_ptr<InjectionLedger> injectionLedger;
    std::unique_ptr<KeyListener> keyListener;
    std::unique_ptr<KeySender> keySender;
    // The keyboard's media keys, sent for a player that took no command over the bus.
    std::unique_ptr<MediaKeys> mediaKeys;
    // Holds Ctrl+Q and Ctrl+W back from other applications for the quit and close guards.
    std::unique_ptr<KeyGuard> keyGuard;
    // Caps Lock as the hyper key, in the keyboard map.
    std::unique_ptr<HyperKey> hyperKey;
    // The mouse's thumb buttons, taken from the applications for back and forward.
    std::unique_ptr<SideButtons> sideButtons;
    // The text caret of the focused application.
    std::unique_ptr<CaretLocator> caretLocator;
    // Other applications' text selections, for the bar over selected text; read on its own threads.
    std::shared_ptr<SelectionReader> selectionReader;
    // The screen's pixels for still captures, read on connections of its own.
    std::unique_ptr<ScreenCapture> screenCapture;
    // The colour of a pixel the user points at; after screenCapture, which freezes the screens for it.
    // Null where none was made (tests that do not ask for it).
    std::unique_ptr<ColorSampler> colorSampler;
    // The displays with their modes and identities, and mode changes; null outside an X11 session.
    std::unique_ptr<DisplayServer> displayServer;
    // The built-in screen's headroom and transfer tables for extra brightness; null outside X11.
    std::unique_ptr<ExtraBrightnessHardware> extraBrightness;
    // Private web pages for web capture, each in a browser session of its own.
    std::unique_ptr<WebPages> webPages;
    // Locking, the screen saver, dark mode, hidden files, the displays' power and ejecting drives;
    // null where none was made (tests that do not ask for it).
    std::unique_ptr<SystemActions> systemActions;
    // Input regions and bounding shapes of our overlay windows (the notch island), and the compositing
    // manager; "not supported here" until the probe finds an X11 session.
    std::unique_ptr<OverlayWindowing> overlayWindowing;
    // The session's drag in progress, for drop targets that must know of it before the pointer reaches
    // them; null outside an X11 session.
    std::unique_ptr<DragPasteboard> dragPasteboard;
    // A new e-mail in the user's mail program, through the desktop portal; null in tests that do not
    // ask for it.
    std::unique_ptr<MailComposer> mailComposer;
    // The sound server (microphone, outputs, mute); shared by every tool that records or plays. Its
    // calls block, so they are made off the main thread.
    std::shared_ptr<AudioSystem> audio;
    // The display backlights (the built-in panel's brightness); null in tests that do not ask for it.
    std::unique_ptr<Backlight> backlight;
    // The volume, mute and brightness keys, taken while the island shows their levels; null in tests
    // that do not ask for it.
    std::unique_ptr<IndicatorKeys> indicatorKeys;
    // The click a volume key plays; null in tests that do not ask for it.
    std::unique_ptr<FeedbackSound> feedbackSound;
    // The network connection as NetworkManager tells it; null in tests that do not ask for it.
    std::unique_ptr<NetworkPath> networkPath;
    // The listening TCP sockets and the stopping of their owners; null in tests that do not ask for it.
    std::unique_ptr<ListeningSockets> listeningSockets;
    // The user's mounted removable disks as UDisks2 tells them; null in tests that do not ask for it.
    std::unique_ptr<DiskVolumes> diskVolumes;
    // The desktop's Do Not Disturb; null in tests that do not ask for it.
    std::unique_ptr<DoNotDisturb> doNotDisturb;
    // Other programs' notifications as the session bus carries them; null in tests that do not ask
    // for it.
    std::unique_ptr<NotificationMonitor> notificationMonitor;
    // The user's calendars and to-dos; null in tests that do not ask for it.
    std::unique_ptr<CalendarStore> calendarStore;
    // Speech recognition on this computer, over the installed speech models; any thread.
    std::shared_ptr<SpeechRecognizer> speech;
    // The cameras; its calls block, so the camera engine makes them on its own thread. Null in tests
    // that do not ask for it.
    std::unique_ptr<CameraSystem> cameras;

    // What the probe leaves for after the first window is drawn: work no backend needs for that
    // window, which before it delayed its first frame. The shell runs each once, in order, with its
    // other start-up steps; empty in tests.
    std::vector<std::function<void()>> afterFirstFrame;

    // What the probe can begin before the application object exists, on other threads while Qt
    // starts: the X connection the backends share, the clipboard's, the typed keys' and the other
    // backends' own X connections, and the settings database of `paths`, opened (and on the first run
    // created) with the disk flushes that opening may cost. The connections are unused (and closed)
    // when the probe finds no X11 session after all.
    class HeadStart {
    public:
        HeadStart();
        HeadStart(HeadStart&&) noexcept;
        HeadStart& operator=(HeadStart&&) noexcept;
        ~HeadStart();

        struct State;
        std::unique_ptr<State> state;
    };
    static HeadStart startProbing(const Paths& paths);

    // The Linux backends for this session: X11 where an X server runs the session and answers, "not
    // supported here" backends elsewhere (under Wayland too, even where XWayland answers). Must run
    // after QApplication exists.
    static Platform probe(const Paths& paths, HeadStart head = {});
};

} // namespace talvorn::platform
