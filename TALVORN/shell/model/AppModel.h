#pragma once

// Only what the model holds by value or hands over in its Dependencies; everything it holds behind a
// pointer is declared in AppModelParts.h, so a change in one feature rebuilds only that feature's wiring.
#include "TALVORN/shell/model/AppModelParts.h"
#include "TALVORN/files/shelf/ShelfIncoming.h"
#include "TALVORN/files/shelf/ShelfFileTool.h"
#include "TALVORN/shell/entry/SafeModeReason.h"
#include "TALVORN/shell/model/LocalSettingsStore.h"
#include "TALVORN/vocabulary/ModuleEnums.h"
#include "TALVORN/vocabulary/ModuleState.h"
#include "TALVORN/vocabulary/MonitoringState.h"
#include "TALVORN/vocabulary/TalvornModule.h"
#include "TALVORN/vocabulary/SettingsTab.h"
#include "TALVORN/shortcuts/GlobalHotKeyRegistrationState.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistering.h"
#include "TALVORN/shortcuts/KeyboardShortcut.h"
#include "TALVORN/windows/actions/SnapPlacement.h"
#include "TALVORN/windows/actions/WindowActionManaging.h"
#include "TALVORN/windows/batch/WindowBatchLayout.h"
#include "TALVORN/windows/batch/WindowBatchUndo.h"
#include "TALVORN/windows/core/WindowActionFeedback.h"
#include "TALVORN/vocabulary/WindowArrangement.h"
#include "TALVORN/windows/core/WindowManagementFeedback.h"
#include "TALVORN/vocabulary/WindowManagementPreferences.h"
#include "TALVORN/windows/core/WindowManagementModel.h"
#include "TALVORN/windows/core/WindowSnapshot.h"
#include "TALVORN/windows/hotkeys/GlobalHotKeyManaging.h"
#include "TALVORN/windows/workspaces/WindowWorkspace.h"
#include "TALVORN/windows/snapping/EdgeSnapManaging.h"
#include "TALVORN/windows/workspaces/WorkspacePlacement.h"

#include <QFuture>
#include <QLatin1StringView>
#include <QList>
#include <QMap>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QString>
#include <QStringList>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace talvorn {

// The one application model: the state of the 29 modules and of this run, the window-management
// state that shortcuts, pages and menus share, the services and hot-key registries behind it, and the
// registration pass that decides which global shortcuts may be live.
//
// Created once per process by the launch guard and kept for the whole run. Main thread only: it is
// built, read and changed there, and every callback it installs elsewhere holds it weakly and does
// nothing once it is gone. Each piece of published state has its own change signal, emitted only
// when the value really changed.
class AppModel final : public WindowManagementModel {
    Q_OBJECT

public:
    static constexpr QLatin1StringView windowConfigurationRecoveryKey{
        "talvorn.windowConfiguration.recoveryBackup"};

    // Every field past the platform has a default, so a builder names only what it sets.
    struct Dependencies {
        LocalSettingsStore settingsStore;
        // Must outlive the model.
        platform::Platform& platform;
        std::optional<SafeModeReason> safeMode = {};
        // Where construction and module switches record their step; may be null (tests).
        HangWatchdog* watchdog = nullptr;
        // The focused window of the frontmost other application.
        std::function<std::optional<WindowSnapshot>()> frontmostWindowProvider = {};
        // The window-arrangement hot keys; a GlobalHotKeyService over platform.hotKeys when absent. It
        // grabs keys only while it has a press handler, which comes with window management.
        std::unique_ptr<GlobalHotKeyManaging> hotKeyService = {};
        // The custom regions' hot keys; a GlobalShortcutRegistry "TVRG" over platform.hotKeys when
        // absent. Like the arrangement keys, they are grabbed only while it has a press callback.
        std::unique_ptr<GlobalShortcutRegistering> regionRegistry = {};
        // Whether this machine has fans Quorvel could drive; asked of platform.hardwareSensors when absent.
        std::optional<bool> fansReadable = {};
        // Moves the windows; a WindowActionService over platform.windowSystem when absent.
        std::unique_ptr<WindowActionManaging> windowActionService = {};
        // Snaps dragged windows; an EdgeSnapService over platform.windowSystem and platform.globalInput
        // when absent.
        std::unique_ptr<EdgeSnapManaging> edgeSnapService = {};
        // The process's shared battery reading; one over /sys/class/power_supply when absent.
        std::shared_ptr<BatteryReadCoordinator> batteryReadings = {};
        // The home folder whose coding-agent session logs are followed; the user's when empty.
        QString agentHome = {};
        // The application's own start: work the first window does not show waits for
        // runDeferredStart. Off (tests), it runs at once.
        bool firstFrameFirst = false;
    };

    explicit AppModel(Dependencies dependencies, QObject* parent = nullptr);
    ~AppModel() override;

    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Keep awake: the one session controller, created at start-up with the Keep Awake module's row;
    // null when the platform offers no power facilities.
    KeepAwakeController* keepAwakeController() const { return m_keepAwake.get(); }
    // Automatic keep-awake rules and lid-closed awake (AppModelRules.cpp), made right after the
    // keep-awake controller and kept for the whole run; null without it.
    KeepAwakeTriggerController* keepAwakeTriggers() const { return m_keepAwakeTriggers.get(); }
    // What the rules watch: running applications, displays, mounts; null without keep-awake.
    KeepAwakeTriggerMonitor* keepAwakeMonitor() const { return m_keepAwakeMonitor; }
    LidAwakeController* lidAwake() const { return m_lidAwake.get(); }
    // The sleep diary (AppModelSleep.cpp), made after the keep-awake controller; null without it.
    SleepDiagnosticsController* sleepDiagnostics() const { return m_sleepDiagnostics.get(); }
    // The one shared battery reading of this process: a reading younger than the asked age is reused.
    BatteryReadCoordinator& batteryReadings();
    // The same, shared with readers whose reads may outlive their caller (a page's read stalled on UPower).
    std::shared_ptr<BatteryReadCoordinator> sharedBatteryReadings() {
        batteryReadings();
        return m_batteryReadings;
    }
    // The battery module's controller (AppModelBattery.cpp), made at start-up with the Battery
    // module's row and kept for the run; null when the platform offers no power facilities.
    BatteryController* batteryController() const { return m_battery.get(); }
    // Charge control through Quorvel, made with the battery controller, which feeds it each reading.
    ChargeControlController* chargeControl() const { return m_charging.get(); }
    // The Fan Control module's controller; null where the platform has no power facilities.
    FanControlController* fans() const { return m_fans.get(); }
    // The one statistics controller; null where the platform cannot run it.
    StatisticsController* statistics() const;
    // The battery's own charge limit, read directly and changed through Quorvel; one per view.
    std::unique_ptr<NativeChargeLimitController> makeNativeChargeLimit() const;
    // The notch island's one controller, following the notch options and the screens, with its window
    // on the session's overlay facilities; the start-up step "Notch" makes it and the delegate keeps it.
    // `showMainWindow` brings the main window forward for the island's notices that open a page.
    std::unique_ptr<IslandController> makeIsland(std::function<void()> showMainWindow = {});
    // Quorvel's registration that every client of the helper in this process shares; null for a copy
    // that may not register the helper.
    std::shared_ptr<ServiceRegistration> quorvelRegistration() const;
    // Reads the battery now while the Battery module is on: through the statistics sampler while
    // Statistics is on, else through the battery controller's own read.
    void refreshBatteryReading();
    // The battery history's quit steps: pending work, the last save, resuming a cancelled quit.
    QuitComponent batteryHistoryQuitComponent() const;
    // The statistics archive's quit steps: unsaved points, the last save, resuming a cancelled quit.
    QuitComponent statisticsArchiveQuitComponent() const;

    // The window switcher (AppModelSwitcher.cpp), made once by its start-up step; null before it.
    WindowSwitcherController* switcher() const override { return m_switcher.get(); }
    void startSwitcher();

    // The navigation that menus, shortcuts, the status menu and pages request; the ordinary main
    // window follows it for the whole run.
    NavigationRouter& router() const { return *m_router; }
    // The interface choices of the application's own surfaces, over the settings store's defaults.
    InterfaceSettings& interfaceSettings() const { return *m_interfaceSettings; }
    // Whether changes to settings wait in memory for the disk, and the retries that save them.
    SettingsSaveWatch& settingsSaves() const { return *m_settingsSaves; }
    // The one list of changes any store holds in memory because the disk refused them: Home, the pages,
    // the tray and the quit read it.
    UnsavedWork& unsavedWork() const { return *m_unsavedWork; }
    // Where a quit that cannot ask keeps those changes for the next start; empty: nowhere (tests).
    QString unsavedAsideFolder() const;
    // The first-run tour's progress, over the settings store's defaults; suppressed in safe mode, so the
    // tour then never opens by itself.
    OnboardingController& onboarding() const { return *m_onboarding; }
    // TALVORN's own updates (AppModelUpdates.cpp): made with the model, started by the entry.
    UpdateController& updates() const { return *m_updates; }
    // The facilities the model was built on, for views that reach the system themselves (the settings
    // window's permission rows, launch at login, the data folder).
    platform::Platform& platform() const { return m_platform; }

    // The tab the settings window shows; general at every launch, never stored. A page sets it before
    // it opens the settings window, and the window writes the user's choice back.
    SettingsTab settingsTab() const { return m_settingsTab; }
    void setSettingsTab(SettingsTab tab);

    // Modules and this run.

    // One state per module, in module order, for the whole run.
    const QList<ModuleState>& moduleStates() const override { return m_moduleStates; }
    std::optional<ModuleState> moduleState(TalvornModule module) const override;
    // Why a module's run failed, in the sentence its controller gave; empty unless its state is failed
    // and the controller said why. Changes are announced with moduleStatesChanged.
    QString moduleFailure(TalvornModule module) const { return m_moduleFailures.value(module); }
    const std::optional<SafeModeReason>& safeMode() const { return m_safeMode; }
    // Whether switching a module saves the enabled set; false in safe mode until the user keeps the
    // module choices.
    bool persistsModuleChoices() const { return m_persistsModuleChoices; }
    const LocalSettingsStore& settingsStore() const { return m_settingsStore; }

    // Work the first window does not wait for, done once that window is on screen; each piece runs
    // once, and anything that needs a piece sooner builds it itself.
    void runDeferredStart();
    // Work the first window does not show: held for runDeferredStart while the application's start
    // asks for that, run at once otherwise.
    void afterFirstFrame(std::function<void()> work);
    // Asked by the application entry before its first window: shortcut passes asked for until
    // runDeferredStart wait for it and are served there by one pass. Each grab waits for the X
    // server's answer, and the first window's exposure would be handled behind them. Reads of the
    // process table for the competing window utilities wait for it too.
    void holdShortcutPassesForStart() { m_passesHeldForStart = true; }
    // Installed by the application entry after construction: restarts the application with these
    // extra launch arguments.
    void setRelaunch(std::function<void(const QStringList& arguments)> relaunch);
    bool canRelaunch() const { return static_cast<bool>(m_relaunch); }
    // Does nothing until a relaunch action is installed.
    void relaunch(const QStringList& arguments) const;

    // Switching to the state a module already has does nothing at all.
    void setModuleEnabled(TalvornModule module, bool enabled) override;
    // Switches a module that is on off and on again, so its controllers start afresh and publish the
    // state they reach (a failure they meet again stays shown). Nothing happens to a module that is off.
    void restartModule(TalvornModule module) override;
    // Battery works where the system has a battery now (a desktop has none to read); the others as the
    // program marks them.
    bool worksHere(TalvornModule module) const override;
    // Called once at launch, right after the model is built: switches on every module that is off
    // except Battery, the window switcher, window management and Statistics, as safe mode allows.
    void switchOnModules();
    // The modules switchOnModules switches on, in module order: none when suppressed; else every
    // module but those four, the ones already on and the spared one.
    static QList<TalvornModule> modulesToSwitchOn(const QSet<TalvornModule>& enabled, bool suppressed,
                                                  std::optional<TalvornModule> spared);
    // Saves the enabled set, unless module choices are not saved in this run.
    void persistModuleChoices();
    // In safe mode: saves the modules that are on now, and every later switch.
    void keepModuleChoices();
    // A controller's report of its module's run state.
    // `failure`: the sentence that says why, kept only with a failed run.
    void setModuleRuntime(ModuleRuntimeState runtime, TalvornModule module, const QString& failure = {});
    // Why a monitoring module (battery, statistics) that reads nothing is failed, with what to do.
    static QString monitoringFailure(TalvornModule module);
    // The Battery and Statistics controllers' report of their monitoring.
    void setModuleMonitoring(MonitoringState monitoring, TalvornModule module);
    // The Accessibility permission of the two window modules; re-registers the global shortcuts.
    void setWindowPermission(ModulePermissionState permission);
    // Asks the session again whether TALVORN may manage windows (a window manager may have started
    // since) and writes the answer as the window modules' permission when it changed.
    void refreshWindowPermission() override;
    // With a window module on: asks the session for the trust (where it has a way to grant it), then
    // writes the answer as the window modules' permission.
    void refreshWindowAccess() override;
    // A window module is on without the permission it needs.
    bool windowModulesNeedPermission() const;

    // Window-management state.

    const QMap<WindowArrangement, KeyboardShortcut>& windowShortcuts() const override { return m_windowShortcuts; }
    const QMap<WindowArrangement, GlobalHotKeyRegistrationState>& windowShortcutRegistrationStates() const override {
        return m_windowShortcutRegistrationStates;
    }
    // Keyed by the region's identifier as upper-case UUID text.
    const QMap<QString, GlobalHotKeyRegistrationState>& regionShortcutStates() const override {
        return m_regionShortcutStates;
    }
    int activeWindowShortcutRecorders() const { return m_activeWindowShortcutRecorders; }
    // The window switcher's keys under "primary" and "currentApp"; a key is absent while unset.
    const QMap<QString, KeyboardShortcut>& switcherShortcuts() const override;
    const QSet<QString>& switcherShortcutConflicts() const override { return m_switcherShortcutConflicts; }
    bool isEdgeSnappingEnabled() const override { return m_isEdgeSnappingEnabled; }
    const WindowManagementPreferences& windowBehavior() const override { return m_windowBehavior; }
    // Names of the running window utilities that may hold the same keys, sorted. Reading the running
    // set opens files of every process, so it is read on the thread pool, first once the event loop runs
    // after the model is built (the first window does not wait for it), then when applications are
    // launched or quit, never on a mere focus change; competingWindowUtilitiesChanged says when the
    // list changed.
    const QStringList& competingWindowUtilities() const override { return m_competingWindowUtilities; }
    QString windowManagerName() const override;

    std::optional<KeyboardShortcut> windowShortcut(WindowArrangement arrangement) const override;
    // Inactive when the last registration reported nothing for it.
    GlobalHotKeyRegistrationState windowShortcutState(WindowArrangement arrangement) const;
    // No shortcut removes the assignment. Saves the shortcuts and re-registers. A shortcut that fails
    // the record's validity rule is refused (false) with nothing changed: stored, it would make the
    // whole saved map unreadable and the next launch fall back to the defaults for every arrangement.
    bool setWindowShortcut(WindowArrangement arrangement, const std::optional<KeyboardShortcut>& shortcut);
    // Back to the built-in shortcuts; saves and re-registers.
    void resetWindowShortcuts();
    // A shortcut recorder starts (true) or stops (false) recording; global shortcuts pause while any
    // recorder is open.
    void setShortcutRecording(bool recording) override;
    // The window switcher's own keys, kept so the registration pass can find their conflicts; the
    // switcher reads switcherShortcutConflicts afterwards.
    void setSwitcherShortcuts(const std::optional<KeyboardShortcut>& primary,
                              const std::optional<KeyboardShortcut>& currentApp);
    // Applies imported window settings, keeping a copy of the replaced ones under
    // windowConfigurationRecoveryKey. False, with nothing changed, for an invalid configuration.
    bool applyWindowConfiguration(const WindowConfiguration& configuration) override;
    void setEdgeSnappingEnabled(bool enabled) override;
    // Changed window-management preferences from a settings page: kept, saved and the global shortcuts
    // registered again when they pass their validity check and fit the settings store's limit;
    // refused (false) with nothing changed otherwise.
    bool updateWindowBehavior(const WindowManagementPreferences& behavior) override;

    // Saved texts and typing shortcuts: the library is made with the model and switched with the Text
    // Snippets module; emoji typing is made on first use (at start unless in safe mode) and follows its
    // own setting (AppModelText.cpp).
    SnippetLibrary& snippetLibrary() const { return *m_snippetLibrary; }

    // Clipboard history (AppModelClipboard.cpp): the one controller, made at start-up with the
    // clipboard module's row; null when the platform has no clipboard. Its paste sequence's position
    // and its run state are what the status item shows of it.
    ClipboardController* clipboard() const { return m_clipboard.get(); }
    // The Archives tool's page model, made at start-up (AppModelArchives.cpp).
    ArchiveController* archives() const { return m_archives.get(); }
    // The image tool's one controller, made at start-up (AppModelImages.cpp).
    ImageToolController* images() const { return m_images.get(); }
    QuitComponent imagesQuitComponent() const;
    // Sound conversion, made with the image tool; its running encoder is ended in the image tool's quit step.
    SoundConverterController* sounds() const { return m_sounds.get(); }
    // The one runner of the file recipes, made on first use (AppModelImages.cpp).
    FileRecipeRunner* fileRecipes();
    // How the recipes bring the main window forward; set by the application once its scenes exist.
    void setShowMainWindow(std::function<void()> show) { m_showMainWindow = std::move(show); }
    // Brings the main window forward, once the application has said how.
    void showMainWindow() const {
        if (m_showMainWindow)
            m_showMainWindow();
    }
    // The PDF tools' one controller, made at start-up with its engine (AppModelPDF.cpp).
    PDFToolController* pdf() const { return m_pdf.get(); }
    QuitComponent pdfQuitComponent() const;
    // The quick video converter, made on first use with the standard defaults (AppModelVideos.cpp).
    VideoQuickConverter* videoQuick();
    // The classic video tool's one controller, made at start-up (AppModelVideos.cpp).
    VideoToolController* videos() const { return m_videos.get(); }
    QuitComponent videosQuitComponent() const;
    // Batch rename's one controller, made at start-up with its engine and record (AppModelRename.cpp).
    files::BatchRenameController* rename() const { return m_rename.get(); }
    QuitComponent renameQuitComponent() const;
    // File Rules' one controller, made at start-up with its engine and rule book (AppModelFileRules.cpp).
    files::FileRuleController* fileRules() const { return m_fileRules.get(); }
    QuitComponent fileRulesQuitComponent() const;
    // The one service that shows items in the file manager, made on first use (AppModelFavorites.cpp);
    // null where the platform offers no file manager (tests on fakes).
    FinderRevealService* finderReveal();
    // The folder library's one controller, made at start-up and switched with its module.
    FolderFavoritesController* favorites() const { return m_favorites.get(); }
    // The Shelf's one controller, made at start-up over its saved archive and switched with its
    // module (AppModelShelf.cpp).
    ShelfController* shelf() const { return m_shelf.get(); }
    // Installed Apps (AppModelApps.cpp): the inventory of this user's applications, made at start and
    // switched with its module.
    AppInventoryController* appInventory() const { return m_appInventory.get(); }
    // The leftovers of removed applications, made on first use; it takes the installed ids from the
    // inventory's current scan. Null where the session has no Trash.
    AppsExtrasController* appsExtras();
    // The Uninstaller (AppModelUninstaller.cpp): made at start, switched with its module.
    UninstallController* uninstaller() const { return m_uninstaller.get(); }
    // Sizes and last use of the installed apps, made on first use.
    AppInsights* appInsights();
    // Stops a removal before quitting and tells of a result that could not be saved.
    QuitComponent uninstallerQuitComponent() const;
    // Keeps dropped things on the Shelf: the first 20 go to its first collection, the Shelf switched
    // on first when it is off and `switchOn` says so. False when nothing was started (the Shelf says
    // why); `done` hears which values the Shelf added.
    bool keepOnShelf(const QList<ShelfIncoming>& values, std::function<void(const QList<bool>&)> done = {},
                     bool switchOn = true);
    // The drop box, made on first use (the "Drop Box" start-up step asks for it, so its monitors
    // watch from launch while an opening preference is on).
    DropBoxController* dropBox();
    // The tools Shelf files can be sent to, one row per tool that stands, built on first read.
    const QList<ShelfToolReceiver>& shelfTools();
    // The tools whose finished output can go on the Shelf, in the tools' order, one per tool that
    // stands; built on first read and kept, so a review holds the same source.
    const QList<std::shared_ptr<ShelfOutputSource>>& shelfOutputs();
    // The Displays module (AppModelDisplays.cpp): the inventory, which owns software dimming, and the
    // mode switcher; null outside an X11 session.
    // The Camera module's one controller; null until the camera row of the start-up ran.
    CameraController* camera() const { return m_camera.get(); }
    QuitComponent cameraQuitComponent() const;
    // Extra brightness, made on first use; null outside X11.
    ExtraBrightnessController* extraBrightness();
    DisplayInventoryController* displays() const { return m_displays.get(); }
    // The Audio Devices module; none without a sound server connection.
    AudioDeviceController* audioDevices() const { return m_audioDevices.get(); }
    // Per-app volume; null without a sound server connection.
    AppVolumeMixer* appVolume() const { return m_appVolume.get(); }
    PeerChangeJournal* peerChanges() const { return m_peerChanges.get(); } // every change made in a peer
    // The task monitor, switched with the Task Monitor module; null without the power facilities.
    TaskMonitorController* taskMonitor() const { return m_taskMonitor.get(); }
    // The one profile controller, made after Audio Devices and Keep Awake whatever their switches;
    // null without a continuous clock.
    TalvornProfileController* profiles() const { return m_profiles.get(); }
    // Whether Audio Devices can take a profile's route changes now: on, not busy, and its microphone
    // holding no action or restore issue.
    bool audioAcceptsProfileChanges() const;
    // The terminal connection of the task monitor, made with it; null without it.
    TaskCommandController* taskCommands() const { return m_taskCommands.get(); }
    AgentActivityController* agentActivity() const { return m_agentActivity.get(); }
    // What plays now and the media commands, switched with the Audio Devices module.
    MediaControlsController* media() const { return m_media.get(); }
    DisplayModeSwitcher* displayModes() const { return m_displayModes.get(); }
    VirtualDisplayController* virtualDisplays() const { return m_virtualDisplays.get(); }
    // Made on first use: looking for monitors touches their buses.
    ExternalDisplayController* externalDisplays();
    // The storage page's model, made on first use (AppModelFavorites.cpp).
    StorageOverviewController& storageOverview();
    // The Duplicate Finder's one controller, made at start-up and switched with its module; the
    // Duplicate Finder page and the Storage page's duplicates screen share it.
    DuplicateController* duplicates() const { return m_duplicates.get(); }
    // The Disk Space module's one controller, made at start-up and switched with its module.
    DiskSpaceController* diskSpace() const { return m_diskSpace.get(); }
    // The Model Data module's one controller, made at start-up and switched with its module.
    ModelDataController* modelData() const { return m_modelData.get(); }
    // The one AI usage controller, made on first use (AppModelAIUsage.cpp) and kept for the rest of the
    // process; null without a continuous clock.
    AIUsageController* aiUsage();
    // The same when it was made already; null otherwise, never making it.
    AIUsageController* aiUsageIfMade() const { return m_aiUsage.get(); }
    QuitComponent archivesQuitComponent() const;
    // The Shelf stops taking results and cancels its running operation.
    QuitComponent shelfQuitComponent() const;
    // The Screenshots session, made at start-up (AppModelScreenshots.cpp), and its quit steps.
    ScreenshotController* screenshots() const { return m_screenshots.get(); }
    QuitComponent screenshotsQuitComponent() const;
    // The screen recording controller, made at start-up (AppModelScreenRecording.cpp), and its quit step.
    ScreenRecordingController* screenRecording() const { return m_screenRecording.get(); }
    QuitComponent screenRecordingQuitComponent() const;
    // Text recognition's controller; null before its start-up row ran.
    OCRController* ocr() const { return m_ocr.get(); }
    // The Text Actions editor (AppModelTextActions.cpp); null before its start-up row ran.
    TextActionsController* textActions() const { return m_textActions.get(); }
    // The bar over text selected in other applications (AppModelSelectionBar.cpp); null before its
    // start-up row ran.
    SelectionBarController* selectionBar() const { return m_selectionBar.get(); }
    // The six text services under the user's keys, made with the bar; null before.
    TextServiceKeys* textServiceKeys() const { return m_textServiceKeys.get(); }
    QuitComponent ocrQuitComponent() const;
    // The clipboard's row for the quit coordinator (QuitSlot::clipboard).
    QuitComponent clipboardQuitComponent() const;
    // The one clipboard picker, made on first use; follows the clipboard module. Needs clipboard().
    ClipboardPickerController& clipboardPicker();
    // The screen colour picker (AppModelColors.cpp), made on first use with the standard defaults.
    ColorPickerController& colors();
    // The notes folder's controller and the timer (AppModelNotes.cpp), each made on first use.
    NotesController& notes();
    TimerController& timer();
    // The to-do list (AppModelTodo.cpp), made on first use with the standard defaults; its reminders
    // go to the scheduler, which start-up also makes when reminders were left pending.
    TodoController& todo();
    // The teleprompter (AppModelTeleprompter.cpp), made on first use; it writes a pending save when the
    // application is about to quit.
    TeleprompterController& teleprompter();
    // The desktop pictures (AppModelWallpapers.cpp): made on the first read, which the start-up step
    // "Wallpapers" is, so the rotation and following light and dark run from every launch.
    WallpaperController& wallpapers();
    // What the Text page runs of the recipe catalogue (AppModelText.cpp), made on first use.
    const TextRecipeBook& textRecipes();
    void startReminders(bool onlyIfPending);
    EmojiTypingController& emojiTyping();
    // The launcher (AppModelLauncher.cpp): made on first use and kept for the life of the program;
    // the start-up step "Launcher" makes it and starts its warm-up.
    LauncherController& launcher();
    // Clean paste: made on first use, switched with the Clipboard module (AppModelText.cpp).
    CleanPasteController& cleanPaste();
    // Dictation (AppModelDictation.cpp): made on the first read, which the start-up step "Dictation"
    // is; from then on it watches its key while it is on.
    DictationController& dictation();
    // The radial menu (AppModelRadial.cpp): made on the first read, which the start-up step "Radial
    // menu" is; from then on it listens for its trigger while it is on.
    RadialController& radial();
    // The input tweaks (AppModelInput.cpp): made by the start-up step "Mouse", or in safe mode when the
    // Mouse page is first shown.
    InputTweaksController& input();
    // Mouse scrolling (AppModelInput.cpp): made on the first read, which the start-up step "Mouse" is.
    MouseScrollController& mouse();
    // The desktop id of the application whose window has the focus, read when called.
    std::function<std::optional<QString>()> frontApplicationLookup() const;
    // Icon hiding, made on first use; null where the platform brings no status bar for it.
    MenuBarManager* menuBarManager();

    // Screen capture (AppModelCapture.cpp): the one coordinator, made at start-up with the Screenshots
    // module's row and kept for the run.
    CaptureCoordinator* capture() const { return m_capture.get(); }
    // The capture tool's row for the quit coordinator (QuitSlot::capture).
    QuitComponent captureQuitComponent() const;

    // The one registration pass over every owner of global shortcuts, now. Changes do not call it
    // directly: each asks for a pass, and every request of one turn of the event loop is served by one
    // pass on the next turn (or by a direct call meanwhile).
    void registerGlobalShortcuts() override;
    // Asks for a pass on the next turn of the event loop; further requests until then add nothing.
    void scheduleGlobalShortcutPass();
    // Every other owner's shortcuts, titled for the user, whether or not their modules are on.
    QList<ShortcutAssignment> otherOwnerShortcuts() const;

    // Window actions. Each asynchronous one answers a future that finishes when it has ended; a caller
    // that cancels it gets no feedback published, and the action still ends properly.

    WindowActionManaging& windowActionService() const override { return *m_windowActionService; }
    // Other applications' windows on screen, front to back, as of the last refresh.
    const QList<WindowSnapshot>& visibleWindows() const override { return m_visibleWindows; }
    const std::optional<QDateTime>& lastWindowRefresh() const override { return m_lastWindowRefresh; }
    // Rebuilds the list while a window module is on, keeping titles that came back empty.
    void refreshVisibleWindows() override;
    // The window a window action acts on now.
    std::optional<quint32> windowActionInProgressID() const override { return m_windowActionInProgressID; }
    const std::optional<WindowManagementFeedback>& windowManagementFeedback() const override {
        return m_windowManagementFeedback;
    }
    const std::optional<WindowActionFeedback>& windowActionFeedback() const override { return m_windowActionFeedback; }

    // Marks a window action as running and answers its token; finishing with a token that is no longer
    // current changes nothing.
    QUuid beginWindowAction(TalvornModule module, const WindowSnapshot& window);
    void finishWindowAction(const QUuid& token);
    void cancelWindowAction();
    // Why `action` cannot run on `window` now, in one sentence; none when it may run.
    std::optional<QString> windowActionBlocker(WindowArrangement action,
                                               const std::optional<WindowSnapshot>& window) const override;

    // The window-arrangement hot keys and the commands that arrange the frontmost window. A refusal
    // is also said by the window, in the short notice, since no page is in front to say it.
    QFuture<void> arrangeFrontmostWindow(WindowArrangement arrangement);
    // The notice by the window; null until a hot key was first refused.
    HotKeyRefusalNotice* hotKeyRefusalNotice() const { return m_hotKeyRefusalNotice.get(); }
    // Shows the notice by `window` (none: mid-screen) with `message`.
    void presentHotKeyRefusal(const std::optional<WindowSnapshot>& window, const QString& message);
    // A radial slice's built-in command, run at once by the tool that does it (AppModelRadial.cpp);
    // each tool reports its own failures. Returns at once; window commands finish later.
    void performRadialCommand(RadialCommand command);
    // `snap` only for an edge-snap drop.
    QFuture<void> arrange(WindowArrangement arrangement, const WindowSnapshot& window,
                          const std::optional<SnapPlacement>& snap = std::nullopt) override;
    QFuture<void> applyRegion(const SavedWindowRegion& region, const WindowSnapshot& window) override;
    // A saved region's hot key, by the region's identifier as upper-case UUID text.
    void handleRegionShortcut(const QString& key);
    QFuture<void> activateWindow(const WindowSnapshot& window) override;

    // Edge snapping, the shortcut hints and the window extras (AppModelWindowExtras.cpp).
    EdgeSnapManaging& edgeSnapService() const { return *m_edgeSnapService; }
    // Whether edge snapping watches drags now: the switch on, window management on and permitted, no
    // shortcut being recorded, and the session letting it watch.
    bool isEdgeSnappingMonitoring() const { return m_isEdgeSnappingMonitoring; }
    void updateEdgeSnapMonitoring();
    ArrangeHintService& arrangeHints() const { return *m_arrangeHints; }
    // The one haptics instance, so its rate limit holds across every caller that taps.
    TrackpadHaptics& haptics() const { return *m_haptics; }
    // Created on first use (the start-up step "Window Extras") and kept for the run.
    WindowExtrasController& windowExtras() override;
    bool hasWindowExtras() const { return m_windowExtras != nullptr; }

    // Arranging several windows.
    bool isArrangingBatch() const override { return m_isArrangingBatch; }
    bool isRestoringWorkspace() const override { return m_isRestoringWorkspace; }
    bool canRestoreBatch() const override { return m_canRestoreBatch; }
    const std::optional<QString>& batchMessage() const override { return m_batchMessage; }
    const QList<WindowBatchUndo>& batchUndo() const { return m_batchUndo; }
    QFuture<void> arrangeBatch(const QSet<quint32>& windowIDs, WindowBatchLayout layout, quint32 displayID) override;
    // Moves the placements one after the other and records what moved for undo; `append` keeps the
    // last group (a workspace restore that continues the same workspace).
    QFuture<void> runWindowPlacements(const QList<WorkspacePlacement>& placements, int requestedCount, bool append);
    // Moves back the windows of the last group that are still where it put them.
    QFuture<void> restoreLastBatch() override;

    // Saved workspaces (AppModelWorkspaces.cpp).
    WindowWorkspaceStore& workspaces() const override { return *m_workspaces; }
    const std::optional<QString>& workspaceMessage() const override { return m_workspaceMessage; }
    // What the last restore that ran to its end could not place; none when it placed everything.
    const std::optional<WindowWorkspace>& pendingWorkspace() const override { return m_pendingWorkspace; }
    // Opens the workspace's missing applications when it asks for that, waits briefly for their
    // windows, matches and places the windows as one undoable group; `retry` adds to the group of an
    // earlier restore of the same workspace. Does nothing while window management is not ready or
    // another window action runs. Cancelling the future stops the restore.
    QFuture<void> restoreWorkspace(const WindowWorkspace& workspace, bool retry) override;
    // What a workspace captures or a restore matches against now.
    QList<WorkspaceCandidate> workspaceCandidates() const override;
    QList<WorkspaceDisplay> workspaceDisplays() const override;

    // The command palette is asked for ("Quick Actions…", Ctrl+K); its panel opens it and sets this back,
    // so every request changes it from false to true (AppModelQuickActions.cpp).
    bool isCommandPalettePresented() const { return m_isCommandPalettePresented; }
    void setCommandPalettePresented(bool presented);

signals:
    void settingsTabChanged();
    void commandPalettePresentedChanged();
    void persistsModuleChoicesChanged();

private:
    void runRadialSystemAction(platform::SystemAction action);
    // One row of the order in which construction starts the module controllers. The watchdog's step
    // names the row's module while the row runs, so a hang there is attributed to that module.
    // `start` switches the row's controller and installs its callbacks; a module whose controller
    // does not exist yet keeps its row for the step.
    struct ModuleStartupRow {
        TalvornModule module;
        std::function<void(bool enabled)> start;
    };
    // How switching a module reaches its controller: `setEnabled` starts or stops it; `runtimeState`,
    // when set, is the run state the module takes afterwards instead of the one that follows from
    // support and permission; `failure`, the sentence of that state when it is failed (none: the
    // reason the controller reported while it was switched).
    struct ModuleControllerRow {
        TalvornModule module;
        std::function<void(bool enabled)> setEnabled;
        std::function<ModuleRuntimeState()> runtimeState;
        std::function<QString()> failure = {};
    };
    // The row of a controller that tells its run state through `onStateChanged`: its module switch
    // reaches it and its module shows the state it tells, from now on.
    // `waitsForFirstFrame`: a switch made before the first frame reaches the controller only after
    // it, as the module's state then is.
    template <typename Controller>
    void followModuleController(Controller* controller, TalvornModule module, bool waitsForFirstFrame = false);
    // What a failed controller last said: its message is the sentence of its failure, so Home can say
    // why the module stopped instead of only that it did. Empty for a controller without one.
    template <typename Controller>
    static QString failureOf(const Controller& controller);
    // The controller is switched as its module then is, once the first frame is drawn (at once
    // without the application's start).
    template <typename Controller>
    void switchAfterFirstFrame(Controller* controller, TalvornModule module);
    std::vector<ModuleStartupRow> moduleStartupRows();
    // Keep awake (AppModelPower.cpp): builds the controller and wires its run state, shortcuts and
    // module switch.
    void startKeepAwake(bool enabled);
    // The task monitor (AppModelTasks.cpp) over the keep-awake controller, following its module.
    void startTaskMonitor(bool enabled);
    void startProfiles();
    // Keep-awake rules (AppModelRules.cpp): the system sampler, the trigger monitor and what it hears
    // of the session, the rule controller, and the lid controller with the wish that follows the
    // sessions and the lid preference.
    void startKeepAwakeRules();
    // Battery (AppModelBattery.cpp): builds the controller with its sampler, history store and
    // notification namespace "battery", and wires its monitoring state and module switch.
    void startBattery(bool enabled);
    // Fan Control (AppModelFans.cpp): the controller over Quorvel's fan side, its stored profiles
    // ("talvorn.fanProfiles.v1"), module switch and run state.
    void startFans(bool enabled);
    static constexpr QLatin1StringView fanProfilesKey{"talvorn.fanProfiles.v1"};
    // Statistics (AppModelStatistics.cpp): the controller with its sampler, preferences, alerts and
    // sleep and wake events, and its monitoring state and module switch.
    void startStatistics(bool enabled);
    struct StatisticsParts;
    // Whether the Statistics module reads the battery for the battery controller; false until the
    // statistics controller exists.
    bool batteryUsesStatistics() const;
    // Whether a screen other than a built-in panel is connected (AppModelRules.cpp).
    static bool hasExternalDisplay();
    // The sleep diary over the keep-awake controller, the shared battery reading and its own watch of
    // sleep and wake.
    void startSleepDiary();
    void passApplicationsToKeepAwakeRules();
    // The Text Snippets module's startup row: makes the library, switches it and reports its state.
    void startSnippets(bool enabled);
    // After the module rows: switches emoji typing on at launch when its setting is on, unless in
    // safe mode.
    void startEmojiTyping();
    // One of the Clipboard module's startup rows: clean paste follows the module and its watch starts.
    void startCleanPaste(bool enabled);
    // The clipboard module's startup row (AppModelClipboard.cpp).
    void startClipboard(bool enabled);
    // Archives (AppModelArchives.cpp): the page model on its own engine, the Trash, reveal and copy.
    void startArchives(bool enabled);
    // Image tools (AppModelImages.cpp): the controller on its own engine, with reveal and copy.
    void startImages(bool enabled);
    // The classic video tool on its engine, scratch folder and preview window (AppModelVideos.cpp).
    void startVideos(bool enabled);
    // PDF tools (AppModelPDF.cpp): the controller on its own engine, with reveal and copy.
    void startPDF(bool enabled);
    // Batch rename (AppModelRename.cpp): the controller over the engine, its record under the data
    // folder, and its options in the settings.
    void startRename(bool enabled);
    // File Rules (AppModelFileRules.cpp): the controller over the engine, its book under the data
    // folder, and the boot-clock timer of its watch loop.
    void startFileRules(bool enabled);
    void startScreenshots(bool enabled);
    void startScreenRecording(bool enabled);
    // Text recognition (AppModelOCR.cpp): the controller on the engine, with its own area capture over
    // the capture overlay, its options in the defaults, and the capture coordinator's text mode.
    void startOCR(bool enabled);
    // Text Actions (AppModelTextActions.cpp): the editor with its two stored choices, following its module.
    void startTextActions(bool enabled);
    // The selection bar with its three hooks; it watches only once its own switch is on.
    void startSelectionBar();
    // Folder favorites (AppModelFavorites.cpp).
    void startFavorites(bool enabled);
    // The Duplicate Finder (AppModelFavorites.cpp): its scanner at the standard limits over the
    // descriptor calls, the folder references, the Trash, the file manager and the clipboard.
    void startDuplicates(bool enabled);
    // Disk Space (AppModelFavorites.cpp): its scanner at the standard limits, the folder references,
    // the settings that keep its metric, the file manager and the clipboard.
    void startDiskSpace(bool enabled);
    // Model Data (AppModelModelData.cpp): its scanner, folder access and store locator of its own.
    void startModelData(bool enabled);
    // The Shelf (AppModelShelf.cpp).
    void startShelf(bool enabled);
    void startApps(bool enabled);
    void startUninstaller(bool enabled);
    void startDisplays(bool enabled);
    // Camera (AppModelCamera.cpp): the capture engine, renderer and file service, the controller and
    // its module switch.
    void startCamera(bool enabled);
    // Audio devices (AppModelAudio.cpp): the device engine over the sound server and its controller.
    void startAudioDevices(bool enabled);
    // Media controls (AppModelMedia.cpp): the now-playing helper's reader and stream, the media keys and
    // the controller, following the Audio Devices module's switch.
    void startMedia(bool enabled);
    // The Screenshots module's startup row: makes the capture coordinator (AppModelCapture.cpp).
    void startCapture();
    // Another application came forward: a copy read before it must not be recorded after it.
    void clipboardFrontmostChanged();
    void startModules();
    // Creates the router, the interface settings and the onboarding progress.
    void wireInterface();
    // Tell the list of unsaved work what these stores hold in memory, and let it try them again.
    void reportClipboardUnsaved(ClipboardController& clipboard);
    void reportNotesUnsaved();
    void wireUpdates();
    void subscribeToApplicationChanges();
    // Registers every shortcut again whenever another window manager takes over.
    void followWindowManager();
    void applicationsChanged(const platform::ApplicationChanges& changes);

    void recordStep(TalvornModule module) const;
    void clearStep() const;
    bool isTrustedForAccessibility() const;
    qsizetype indexOfModule(TalvornModule module) const;
    bool isModuleOn(TalvornModule module) const;
    bool isModuleOnAndGranted(TalvornModule module) const;
    // Writes one state back and publishes the list when it changed.
    void replaceModuleState(qsizetype index, const ModuleState& state);

    // Reads the running set on the next turn of the event loop, once for every request until then.
    void scheduleCompetingWindowUtilitiesRefresh();
    // Starts a read on the thread pool; a request made while one runs reads once more after it.
    void refreshCompetingWindowUtilities();
    void competingWindowUtilitiesRead(QStringList names);
    bool frontmostApplicationIsExcluded() const;
    // Whether window keys may be live: the window module on and permitted, and the frontmost
    // application not excluded.
    bool windowKeysAllowed() const;
    QMap<QString, KeyboardShortcut> regionShortcutMap() const;
    void registerRegionShortcuts(const QMap<QString, KeyboardShortcut>& regionShortcuts,
                                 const QSet<QString>& conflicts, bool registerKeys);
    bool registerWindowShortcuts(const QSet<QString>& conflicts, bool registerKeys);

    platform::WindowSystem& windowSystem() const;
    // Builds the window action service and installs the handlers of the window and region hot keys.
    void wireWindowActions(std::unique_ptr<WindowActionManaging> service);
    // What switching the window-management module does to the window actions and the last group.
    void windowModuleSwitched(TalvornModule module, bool enabled);
    ModulePermissionState trustedPermission() const;
    void setWindowManagementFeedback(std::optional<WindowManagementFeedback> feedback);
    void setWindowActionFeedback(std::optional<WindowActionFeedback> feedback);
    void setWindowActionInProgressID(std::optional<quint32> id);
    void setArrangingBatch(bool arranging);
    void setCanRestoreBatch(bool canRestore);
    void setBatchMessage(std::optional<QString> message);
    // Ends a placement run or an undo run when it still owns the batch state.
    void finishBatch(const QUuid& generation);
    void finishBatchRestore(const QUuid& generation);
    struct PlacementRun;
    struct UndoRun;
    void placeNext(const std::shared_ptr<PlacementRun>& run);
    void restoreNext(const std::shared_ptr<UndoRun>& run);

    // Workspace restore (AppModelWorkspaces.cpp).
    struct WorkspaceRestore;
    void wireWorkspaces();
    bool restoreMustStop(const WorkspaceRestore& restore) const;
    void stopRestore(const std::shared_ptr<WorkspaceRestore>& restore);
    void launchMissingApplications(const std::shared_ptr<WorkspaceRestore>& restore, const QStringList& running);
    void waitForWorkspaceWindows(const std::shared_ptr<WorkspaceRestore>& restore);
    void placeWorkspace(const std::shared_ptr<WorkspaceRestore>& restore);
    void setRestoringWorkspace(bool restoring);
    void setWorkspaceMessage(std::optional<QString> message);
    void setPendingWorkspace(std::optional<WindowWorkspace> workspace);
    platform::GlobalInput& globalInput() const;
    void wireEdgeSnapping(std::unique_ptr<EdgeSnapManaging> service);
    void handleEdgeSnap(const EdgeSnapRequest& request, std::function<void()> finished);
    // The hint panel lists the window shortcuts while window keys may be live and hints are wanted.
    void updateArrangeHints();

    void setWindowShortcutsValue(const QMap<WindowArrangement, KeyboardShortcut>& shortcuts);
    void setWindowBehaviorValue(const WindowManagementPreferences& behavior);
    void setSwitcherShortcutConflicts(const QSet<QString>& conflicts);

    LocalSettingsStore m_settingsStore;
    platform::Platform& m_platform;
    std::unique_ptr<PeerChangeJournal> m_peerChanges; // goes after the tools, whose workers read it; its adapters first
    const std::optional<SafeModeReason> m_safeMode;
    HangWatchdog* const m_watchdog;
    std::function<std::optional<WindowSnapshot>()> m_frontmostWindowProvider;

    QList<ModuleState> m_moduleStates;
    bool m_persistsModuleChoices = true;
    // While the start switches the stored modules on: the choices are written once at its end.
    bool m_holdingModuleChoices = false;
    std::function<void(const QStringList&)> m_relaunch;

    QMap<WindowArrangement, KeyboardShortcut> m_windowShortcuts;
    QMap<WindowArrangement, GlobalHotKeyRegistrationState> m_windowShortcutRegistrationStates;
    QMap<QString, GlobalHotKeyRegistrationState> m_regionShortcutStates;
    int m_activeWindowShortcutRecorders = 0;
    QSet<QString> m_switcherShortcutConflicts;
    bool m_isEdgeSnappingEnabled = false;
    WindowManagementPreferences m_windowBehavior;
    QStringList m_competingWindowUtilities;
    // Whether the last pass found the frontmost application excluded; a focus change asks for a pass
    // only when that answer changes.
    mutable bool m_frontmostExcluded = false;
    bool m_passScheduled = false;
    bool m_passesHeldForStart = false;
    bool m_utilitiesRefreshScheduled = false;
    // The running read of the running set, on the thread pool; it reads the platform's facility, so
    // the model waits for it before it goes.
    QFuture<void> m_utilitiesRead;
    bool m_utilitiesReading = false;
    bool m_utilitiesReadAgain = false;

    std::unique_ptr<NavigationRouter> m_router;
    std::unique_ptr<InterfaceSettings> m_interfaceSettings;
    std::unique_ptr<UnsavedWork> m_unsavedWork;
    std::unique_ptr<SettingsSaveWatch> m_settingsSaves;
    std::unique_ptr<OnboardingController> m_onboarding;
    std::unique_ptr<UpdateController> m_updates;
    SettingsTab m_settingsTab = SettingsTab::general;
    bool m_isCommandPalettePresented = false;

    std::unique_ptr<GlobalHotKeyManaging> m_globalHotKeyService;
    std::unique_ptr<GlobalShortcutRegistering> m_regionRegistry;

    // Window actions.
    std::unique_ptr<platform::WindowSystem> m_fallbackWindowSystem;
    std::unique_ptr<WindowActionManaging> m_windowActionService;
    QList<WindowSnapshot> m_visibleWindows;
    std::optional<QDateTime> m_lastWindowRefresh;
    std::optional<QUuid> m_windowActionToken;
    std::optional<TalvornModule> m_windowActionModule;
    std::optional<quint32> m_windowActionInProgressID;
    std::optional<WindowManagementFeedback> m_windowManagementFeedback;
    std::optional<WindowActionFeedback> m_windowActionFeedback;
    // The region action a region hot key started; at most one at a time.
    QFuture<void> m_regionShortcutTask;
    bool m_regionShortcutRunning = false;
    bool m_isArrangingBatch = false;
    bool m_isRestoringWorkspace = false;
    bool m_canRestoreBatch = false;
    std::optional<QString> m_batchMessage;
    QList<WindowBatchUndo> m_batchUndo;
    // The run that owns the batch state; a newer run, an undo or switching window management off
    // replaces it, and the older run then stops at its next check.
    QUuid m_batchGeneration;
    std::optional<QUuid> m_workspaceUndoID;
    std::unique_ptr<WindowWorkspaceStore> m_workspaces;
    std::optional<QString> m_workspaceMessage;
    std::optional<WindowWorkspace> m_pendingWorkspace;

    // Edge snapping, hints and extras; after the window system they read, before nothing they need.
    std::unique_ptr<platform::GlobalInput> m_fallbackGlobalInput;
    std::unique_ptr<TrackpadHaptics> m_haptics;
    std::unique_ptr<EdgeSnapManaging> m_edgeSnapService;
    bool m_isEdgeSnappingMonitoring = false;
    std::unique_ptr<ArrangeHintService> m_arrangeHints;
    std::unique_ptr<HotKeyRefusalNotice> m_hotKeyRefusalNotice;
    // Set by arrangeFrontmostWindow for the arrange() it calls: its refusal is told by the window.
    bool m_arrangingFromHotKey = false;
    std::unique_ptr<WindowExtrasController> m_windowExtras;

    std::vector<ModuleControllerRow> m_moduleControllers;
    std::unique_ptr<SwitcherShortcutOwner> m_switcherShortcutOwner;
    // Keep awake; shared pointers so this header needs neither type complete.
    std::shared_ptr<KeepAwakeController> m_keepAwake;
    // After the keep-awake controller, so it goes first and ends the sessions its tasks still own.
    std::shared_ptr<TaskMonitorController> m_taskMonitor;
    // The engine outlives the controller that awaits it.
    std::unique_ptr<ProfileAudioEngine> m_profileEngine;
    std::unique_ptr<TalvornProfileController> m_profiles;
    // After the monitor, so it goes first and closes its inbox session while the monitor still stands.
    std::shared_ptr<TaskCommandController> m_taskCommands;
    std::shared_ptr<AgentActivityController> m_agentActivity;
    std::shared_ptr<ShortcutOwner> m_keepAwakeShortcutOwner;
    std::shared_ptr<BatteryReadCoordinator> m_batteryReadings;
    QString m_agentHome;
    std::shared_ptr<BatterySettingsStore> m_batterySettings;
    // Quorvel's one registration, shared by charge control, the charge limit, fans and lid-closed awake so
    // that what one reads every other sees; made on first use, before the consumers, which it outlives.
    mutable std::shared_ptr<ServiceRegistration> m_quorvelRegistration;
    // Before the battery controller, which calls it until it is gone.
    std::unique_ptr<ChargeControlController> m_charging;
    std::shared_ptr<BatteryController> m_battery;
    // The fan controller goes before its service client, which it invalidates as it ends.
    std::shared_ptr<FanServiceClient> m_fanService;
    std::shared_ptr<FanControlController> m_fans;
    std::shared_ptr<StatisticsParts> m_statistics;
    std::shared_ptr<AwakeSystemSampling> m_awakeSampler;
    QMap<TalvornModule, QString> m_moduleFailures;
    std::shared_ptr<KeepAwakeTriggerController> m_keepAwakeTriggers;
    std::shared_ptr<LidAwakeController> m_lidAwake;
    // After m_keepAwake, so it goes first: it follows the keep-awake controller to its end.
    std::shared_ptr<SleepDiagnosticsController> m_sleepDiagnostics;
    // Owned by the rule controller; the model passes the session's reports on to it.
    KeepAwakeTriggerMonitor* m_keepAwakeMonitor = nullptr;
    // The window switcher and the model as it sees it; shared pointers so this header needs neither
    // type complete. The controller goes first: it stops its keys through the host.
    std::shared_ptr<SwitcherHost> m_switcherHost;
    std::shared_ptr<WindowSwitcherController> m_switcher;
    std::unique_ptr<SnippetLibrary> m_snippetLibrary;
    std::unique_ptr<EmojiTypingController> m_emojiTyping;
    std::unique_ptr<CleanPasteController> m_cleanPaste;
    std::unique_ptr<DictationController> m_dictation;
    std::unique_ptr<RadialController> m_radial;
    // Before the tweaks, which hand it the applications to quit: destroyed after them.
    std::unique_ptr<QuitOnCloseWatch> m_quitOnCloseWatch;
    std::unique_ptr<InputTweaksController> m_input;
    std::unique_ptr<MouseScrollController> m_mouse;
    std::shared_ptr<ShortcutOwner> m_radialShortcutOwner;
    std::unique_ptr<MenuBarClock> m_menuBarClock;
    std::unique_ptr<MenuBarManager> m_menuBarManager;
    std::shared_ptr<ClipboardController> m_clipboard;
    std::unique_ptr<ArchiveController> m_archives;
    std::unique_ptr<ImageToolController> m_images;
    std::unique_ptr<SoundConverterController> m_sounds;
    std::unique_ptr<FileRecipeRunner> m_fileRecipes;
    std::function<void()> m_showMainWindow;
    std::unique_ptr<PDFToolController> m_pdf;
    std::unique_ptr<VideoQuickConverter> m_videoQuick;
    std::unique_ptr<VideoToolController> m_videos;
    std::unique_ptr<files::BatchRenameController> m_rename;
    std::unique_ptr<files::FileRuleController> m_fileRules;
    std::unique_ptr<ScreenshotController> m_screenshots;
    std::shared_ptr<FileOps> m_screenRecordingFiles;
    std::unique_ptr<ScreenRecordingController> m_screenRecording;
    std::unique_ptr<OCRController> m_ocr;
    std::unique_ptr<TextActionsController> m_textActions;
    std::unique_ptr<SelectionBarController> m_selectionBar;
    std::unique_ptr<TextActionServices> m_textServices;
    std::unique_ptr<TextServiceKeys> m_textServiceKeys;
    std::shared_ptr<ShortcutOwner> m_textServiceOwner;
    std::unique_ptr<ColorPickerController> m_colors;
    std::unique_ptr<NotesController> m_notes;
    std::unique_ptr<TimerController> m_timer;
    std::unique_ptr<platform::NotificationSchedulerFile> m_reminders;
    std::unique_ptr<TodoController> m_todo;
    std::unique_ptr<TeleprompterController> m_teleprompter;
    std::unique_ptr<WallpaperController> m_wallpapers;
    std::unique_ptr<TextRecipeBook> m_textRecipes;
    // The service holds the driver: declared after it, so it goes first.
    std::unique_ptr<FinderRevealDriving> m_revealDriver;
    std::unique_ptr<FinderRevealService> m_finderReveal;
    std::unique_ptr<FolderFavoritesController> m_favorites;
    std::unique_ptr<ShelfController> m_shelf;
    std::unique_ptr<AppInventoryController> m_appInventory;
    std::unique_ptr<AppsExtrasController> m_appsExtras;
    std::unique_ptr<UninstallController> m_uninstaller;
    std::unique_ptr<AppInsights> m_appInsights;
    std::unique_ptr<DropBoxController> m_dropBox;
    QList<ShelfToolReceiver> m_shelfTools;
    QList<std::shared_ptr<ShelfOutputSource>> m_shelfOutputs;
    // Made in this order and gone in the reverse: the inventory holds the dimming controller, which
    // holds the renderer.
    std::unique_ptr<DisplayInventoryReader> m_displayReader;
    std::unique_ptr<SoftwareDimmingRenderer> m_dimmingRenderer;
    std::unique_ptr<SoftwareDimmingController> m_dimming;
    std::unique_ptr<CameraController> m_camera;
    std::unique_ptr<DisplayInventoryController> m_displays;
    std::unique_ptr<ExtraBrightnessController> m_extraBrightness;
    std::unique_ptr<AudioDeviceController> m_audioDevices;
    std::unique_ptr<AppVolumeMixer> m_appVolume;
    std::unique_ptr<MediaControlsController> m_media;
    std::shared_ptr<ShortcutOwner> m_microphoneShortcutOwner;
    std::unique_ptr<DisplayModeSwitcher> m_displayModes;
    std::unique_ptr<VirtualDisplayController> m_virtualDisplays;
    std::unique_ptr<platform::DdcBus> m_ddcBus;
    std::unique_ptr<ExternalDisplayController> m_externalDisplays;
    std::unique_ptr<StorageOverviewController> m_storageOverview;
    // The scanner borrows the descriptor calls: declared first, gone last.
    std::shared_ptr<FileOps> m_duplicateFiles;
    std::unique_ptr<DuplicateController> m_duplicates;
    std::unique_ptr<DiskSpaceController> m_diskSpace;
    std::unique_ptr<ModelDataController> m_modelData;
    // The AI usage engine's HTTP client and key store outlive its controller, whose readers use them.
    std::unique_ptr<AIServiceTransport> m_aiServiceTransport;
    std::unique_ptr<AIServiceKeyStore> m_aiServiceKeys;
    std::unique_ptr<AIUsageController> m_aiUsage;
    ClipboardPasteboard* m_clipboardReader = nullptr;
    std::shared_ptr<ClipboardPickerController> m_clipboardPicker;
    std::shared_ptr<ShortcutOwner> m_clipboardPickerShortcutOwner;
    std::shared_ptr<CaptureCoordinator> m_capture;
    std::shared_ptr<ShortcutOwner> m_captureShortcutOwner;
    // Shows and hides the picker's panel; empty without a display (tests).
    std::function<void(bool shown)> m_clipboardPickerHooks;
    std::unique_ptr<LauncherController> m_launcher;
    std::shared_ptr<ShortcutOwner> m_launcherShortcutOwner;
    std::vector<std::function<void()>> m_deferredStart;
    bool m_firstFrameFirst = false;
    // Every owner of global shortcuts besides the window and region keys, in the order their claims
    // are collected and they are told their context.
    std::vector<ShortcutOwner*> m_shortcutOwners;
};

} // namespace talvorn

#include "TALVORN/shell/model/AppModelModuleFollowing.h"
