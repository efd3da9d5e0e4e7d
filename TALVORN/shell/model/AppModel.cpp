/*
 * Brings the application's model up and takes it down: it accepts the platform, settings and
 * services it is given, decides which modules begin switched on and starts the tools in a fixed
 * order. The constructor wires the shared services, fills in the module states and then has
 * startModules walk the rows of moduleStartupRows, naming each step to the watchdog. When the
 * first frame is to come first, afterFirstFrame queues its work and the global shortcut pass is
 * held until runDeferredStart; otherwise both happen during construction. The destructor cuts the
 * links through which the platform or a background read could still reach the model.
 */
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/automation/profiles/ProfileAudioEngine.h"
#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/launcher/textpage/TextRecipeBook.h"
#include "TALVORN/windows/workspaces/WindowWorkspaceStore.h"

#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/model/SettingsSaveWatch.h"
#include "TALVORN/vocabulary/UnsavedWork.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "TALVORN/maintenance/onboarding/OnboardingController.h"
#include "TALVORN/maintenance/update/UpdateController.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/SwitcherShortcutOwner.h"
#include "TALVORN/shortcuts/GlobalShortcutRegistry.h"
#include "TALVORN/launcher/search/LauncherController.h"
#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/devices/input/MouseScrollController.h"
#include "TALVORN/devices/radial/RadialController.h"
#include "TALVORN/clipboard/cleanpaste/CleanPasteController.h"
#include "TALVORN/statistics/menubar/MenuBarManager.h"
#include "TALVORN/files/archives/ArchiveController.h"
#include "TALVORN/files/filetools/FileRecipeRunner.h"
#include "TALVORN/files/filetools/SoundConverterController.h"
#include "TALVORN/files/imagetools/ImageToolController.h"
#include "TALVORN/files/pdf/PDFToolController.h"
#include "TALVORN/files/video/VideoQuickConverter.h"
#include "TALVORN/files/video/VideoToolController.h"
#include "TALVORN/files/rename/BatchRenameController.h"
#include "TALVORN/files/rules/FileRuleController.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/launcher/notes/ColorPicker.h"
#include "TALVORN/launcher/notes/Notes.h"
#include "TALVORN/launcher/timer/Timer.h"
#include "TALVORN/launcher/selectionbar/SelectionBarController.h"
#include "TALVORN/launcher/selectionbar/TextServiceKeys.h"
#include "TALVORN/launcher/textactions/TextActionServices.h"
#include "TALVORN/launcher/textactions/TextActionsController.h"
#include "TALVORN/launcher/teleprompter/TeleprompterController.h"
#include "TALVORN/extras/wallpapers/WallpaperController.h"
#include "TALVORN/automation/aiusage/AIServiceKeyStore.h"
#include "TALVORN/automation/aiusage/AIServiceRequests.h"
#include "TALVORN/automation/aiusage/AIUsageController.h"
#include "TALVORN/automation/modeldata/ModelDataController.h"
#include "TALVORN/launcher/todo/TodoController.h"
#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/apps/leftovers/AppsExtrasController.h"
#include "TALVORN/apps/page/AppInsights.h"
#include "TALVORN/apps/uninstaller/UninstallController.h"
#include "platform/notifications/NotificationSchedulerFile.h"
#include "TALVORN/capture/screenshots/ScreenshotController.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/files/shelf/DropBoxController.h"
#include "TALVORN/files/diskactivity/DiskSpaceController.h"
#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/storage/StorageOverviewController.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/power/charge/ChargeControlController.h"
#include "TALVORN/power/charge/NativeChargeLimitController.h"
#include "TALVORN/clipboard/snippets/EmojiTypingController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "TALVORN/windows/actions/WindowActionManaging.h"
#include "TALVORN/windows/extras/WindowExtrasController.h"
#include "TALVORN/windows/tweaks/QuitOnCloseWatch.h"
#include "TALVORN/windows/hints/ArrangeHintService.h"
#include "TALVORN/windows/modelviews/HotKeyRefusalNotice.h"
#include "TALVORN/windows/snapping/EdgeSnapManaging.h"
#include "TALVORN/windows/snapping/TrackpadHaptics.h"
#include "TALVORN/windows/hotkeys/GlobalHotKeyService.h"
#include "platform/windows/WindowSystem.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/DisplayInventoryReader.h"
#include "TALVORN/devices/displays/DisplayModeSwitcher.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/devices/displays/SoftwareDimmingRenderer.h"
#include "TALVORN/devices/displays/VirtualDisplayController.h"
#include "TALVORN/devices/displays/ExternalDisplayController.h"
#include "TALVORN/devices/displays/ExtraBrightnessController.h"
#include "platform/displays/DdcBus.h"
#include "platform/Platform.h"
#include "platform/accessibility/AccessibilityTrust.h"
#include "platform/defaults/Defaults.h"
#include "platform/hotkeys/HotKeys.h"
#include "platform/input/GlobalInput.h"
#include "platform/instances/RunningApplications.h"
#include "platform/sensors/HardwareSensors.h"
#include <QDir>

namespace talvorn {

namespace {

// Used for the region registry the constructor makes when none is handed in. That registry works
// on the same m_platform.hotKeys as the default hot key service.
constexpr quint32 regionRegistrySignature = GlobalShortcutRegistry::signatureFrom("TVRG");

// After a hang inside one module only that module starts off; any other reason for safe mode starts
// every module off. Nothing is written back: the saved set stays as it was.
QSet<TalvornModule> modulesEnabledAtLaunch(const QSet<TalvornModule>& saved,
                                           const std::optional<SafeModeReason>& safeMode) {
    if (!safeMode)
        return saved;
    // With clipboard and ocr saved as on, a hang in ocr leaves clipboard on. A hang with no module
    // known falls through to the empty set, like the other reasons.
    if (safeMode->kind == SafeModeReason::Kind::stoppedResponding && safeMode->module) {
        QSet<TalvornModule> enabled = saved;
        enabled.remove(*safeMode->module);
        return enabled;
    }
    return {};
}

} // namespace

// m_persistsModuleChoices is false in safe mode, so the reduced set of modules used for this run
// does not replace the saved one. It reads m_safeMode, which therefore has to be declared, and so
// initialised, before it. Several dependencies are moved out, here and further down, and must not
// be read again after that.
AppModel::AppModel(Dependencies dependencies, QObject* parent)
    : WindowManagementModel(parent)
    , m_settingsStore(std::move(dependencies.settingsStore))
    , m_platform(dependencies.platform)
    , m_safeMode(std::move(dependencies.safeMode))
    , m_watchdog(dependencies.watchdog)
    , m_frontmostWindowProvider(std::move(dependencies.frontmostWindowProvider))
    , m_persistsModuleChoices(!m_safeMode.has_value())
    , m_globalHotKeyService(std::move(dependencies.hotKeyService))
    , m_regionRegistry(std::move(dependencies.regionRegistry))
    , m_switcherShortcutOwner(std::make_unique<SwitcherShortcutOwner>(
          [this] { return isModuleOnAndGranted(TalvornModule::switcher); },
          [this](const QSet<QString>& conflicts) { setSwitcherShortcutConflicts(conflicts); })) {
    // Has to be set before anything below calls afterFirstFrame, which decides by this flag
    // whether to queue work or run it.
    m_firstFrameFirst = dependencies.firstFrameFirst;
    // The list holds a plain pointer; m_switcherShortcutOwner keeps the ownership.
    m_shortcutOwners.push_back(m_switcherShortcutOwner.get());
    wireInterface();
    wireUpdates();

    // A service or registry handed in is kept as it is. Each default is built on
    // m_platform.hotKeys, which is dereferenced and so must not be null when either one is left
    // out.
    if (!m_globalHotKeyService)
        m_globalHotKeyService = std::make_unique<GlobalHotKeyService>(*m_platform.hotKeys);
    if (!m_regionRegistry)
        m_regionRegistry =
            std::make_unique<GlobalShortcutRegistry>(*m_platform.hotKeys, regionRegistrySignature);

    // Edge snapping is off until a value has been stored.
    m_isEdgeSnappingEnabled =
        m_settingsStore.defaults()->boolean(m_settingsStore.edgeSnappingKey()).value_or(false);
    m_windowShortcuts = m_settingsStore.windowShortcuts();
    m_windowBehavior = m_settingsStore.windowBehavior();
    wireWindowActions(std::move(dependencies.windowActionService));
    m_batteryReadings = std::move(dependencies.batteryReadings);
    // An empty agentHome stands for the user's home directory; a caller can pass another folder
    // instead.
    m_agentHome = dependencies.agentHome.isEmpty() ? QDir::homePath() : dependencies.agentHome;
    wireWorkspaces();
    wireEdgeSnapping(std::move(dependencies.edgeSnapService));

    // No module is named with this step, as loading the settings belongs to none of them.
    if (m_watchdog)
        m_watchdog->recordStep(QStringLiteral("Loading settings"), std::nullopt);

    // The saved set cut down for safe mode. It only decides which states begin as on; the store is
    // not touched here.
    const QSet<TalvornModule> enabled = modulesEnabledAtLaunch(m_settingsStore.enabledModules(), m_safeMode);
    // Read once: the templates must stay the same for the whole run.
    // The same capability that makes the fan controller eligible: fans that can only be read give
    // nothing to control.
    const bool fansControllable = dependencies.fansReadable ? *dependencies.fansReadable
                                                            : m_platform.hardwareSensors &&
                                                                  m_platform.hardwareSensors->canControlFans();
    // Gives every module a state, in the order of allModules, and marks it on only if it is in the
    // launch set. For the fans, a value given in the dependencies wins over the sensors, and
    // without either the fans count as not controllable.
    for (const TalvornModule module : allModules())
        m_moduleStates.append(
            ModuleState::initial(module, initialState(module, fansControllable), enabled.contains(module)));

    // Comes after the states are filled in, since each row is started with the answer of
    // isModuleOn.
    startModules();
    startEmojiTyping();
    startReminders(true);
    // The last row's step would otherwise stay on record with the watchdog, and a later hang would
    // be put down to that module.
    clearStep();

    refreshVisibleWindows();
    setWindowPermission(trustedPermission());
    subscribeToApplicationChanges();
    followWindowManager();
    scheduleCompetingWindowUtilitiesRefresh();
    // As the application starts, the pass waits for the first frame, which does without it (a key
    // another program holds is said on Home once the pass has run): each grab waits for the X
    // server's answer, which a busy machine gives late. Otherwise it serves every
    // request made while constructing (the permission above among them) at once, so the model starts
    // with its registration states in place.
    if (m_firstFrameFirst) {
        // The hold comes before the request, so the pass asked for on the next line stays pending
        // until runDeferredStart lifts the hold and runs it.
        holdShortcutPassesForStart();
        scheduleGlobalShortcutPass();
    } else {
        registerGlobalShortcuts();
    }
}

// The order matters: adapters are closed first, then the platform's callbacks are cleared, then
// the background read is waited for. The members are destroyed only after this body ends, so
// nothing from outside calls into a model that is half gone.
AppModel::~AppModel() {
    // The journal's adapters use the tools and go before them; the journal itself outlives the tools,
    // whose workers may still read or note a change as they stop.
    if (m_peerChanges)
        m_peerChanges->closeAdapters();
    // An empty function replaces the callback, as the platform's object is not owned here and
    // could report a change after the model has gone.
    m_platform.runningApplications->setOnApplicationChanges({});
    if (m_platform.hotKeys)
        m_platform.hotKeys->setOnWindowManagerReplaced({});
    // Blocks until the read has finished, because it could otherwise still be running while the
    // members are destroyed. It returns at once if no read was started.
    m_utilitiesRead.waitForFinished();
}

// A module may have several rows: audioDevices has three, for the devices, media and profiles, and
// each is given the same module's on or off state. The functions capture this, so the rows must
// not outlive the model. Functions that leave their bool unnamed run the same way whether the
// module is on or off.
std::vector<AppModel::ModuleStartupRow> AppModel::moduleStartupRows() {
    // The order is fixed: controllers that others are handed to come first, and the clipboard's rows
    // create what later rows wire.
    return {
        {TalvornModule::awake, [this](bool on) { startKeepAwake(on); }},        {TalvornModule::fans, [this](bool on) { startFans(on); }},
        {TalvornModule::statistics, [this](bool on) { startStatistics(on); }},
        {TalvornModule::battery, [this](bool on) { startBattery(on); }},
        {TalvornModule::snippets, [this](bool enabled) { startSnippets(enabled); }},
        {TalvornModule::tasks, [this](bool on) { startTaskMonitor(on); }},
        {TalvornModule::audioDevices, [this](bool on) { startAudioDevices(on); }},
        {TalvornModule::audioDevices, [this](bool on) { startMedia(on); }},
        // Profiles have no switch of their own: they follow Audio Devices and Keep Awake.
        {TalvornModule::audioDevices, [this](bool) { startProfiles(); }}, {TalvornModule::pdf, [this](bool on) { startPDF(on); }},
        {TalvornModule::fileRules, [this](bool on) { startFileRules(on); }},    {TalvornModule::uninstaller, [this](bool on) { startUninstaller(on); }},
        {TalvornModule::camera, [this](bool on) { startCamera(on); }},
        {TalvornModule::screenRecording, [this](bool on) { startScreenRecording(on); }},
        {TalvornModule::clipboard, [this](bool on) { startClipboard(on); }},
        {TalvornModule::clipboard, [this](bool enabled) { startCleanPaste(enabled); }},
        {TalvornModule::clipboard, {}},    {TalvornModule::screenshots, [this](bool) { startCapture(); }},
        {TalvornModule::screenshots, [this](bool on) { startScreenshots(on); }},
        {TalvornModule::videos, [this](bool on) { startVideos(on); }},       {TalvornModule::images, [this](bool on) { startImages(on); }},
        {TalvornModule::archives, [this](bool on) { startArchives(on); }},     {TalvornModule::modelData, [this](bool on) { startModelData(on); }},
        {TalvornModule::ocr, [this](bool on) { startOCR(on); }}, {TalvornModule::displays, [this](bool on) { startDisplays(on); }},
        {TalvornModule::duplicates, [this](bool on) { startDuplicates(on); }},   {TalvornModule::diskSpace, [this](bool on) { startDiskSpace(on); }},
        {TalvornModule::textActions, [this](bool on) { startTextActions(on); }},  {TalvornModule::rename, [this](bool on) { startRename(on); }},
        {TalvornModule::textActions, [this](bool) { startSelectionBar(); }},
        {TalvornModule::shelf, [this](bool on) { startShelf(on); }},        {TalvornModule::favorites, [this](bool on) { startFavorites(on); }},
        {TalvornModule::apps, [this](bool on) { startApps(on); }},
    };
}

void AppModel::startModules() {
    // Made first, so every tool that changes a peer registers its adapter with it as it starts; what
    // an earlier run left changed is put back once they all have.
    m_peerChanges = std::make_unique<PeerChangeJournal>(m_settingsStore.defaults().get());
    // A row's function is called for a module that is off as well, with false, so it has to handle
    // both cases.
    for (const ModuleStartupRow& row : moduleStartupRows()) {
        // Recorded before the start, so that a hang inside it is put down to this module. A row
        // without a function still records its step and is then passed over.
        recordStep(row.module);
        if (row.start)
            row.start(isModuleOn(row.module));
    }
    // Waits until the loop is done, so the adapters registered by the tools are there. The
    // QPointer makes the work do nothing if the journal has gone before a queued start comes
    // round.
    afterFirstFrame([journal = QPointer<PeerChangeJournal>(m_peerChanges.get())] {
        if (journal)
            journal->start();
    });
}

// Callers must not count on the work being done on return: it runs at once or waits in
// m_deferredStart, depending on the flag. Queued work keeps the order in which it was added.
void AppModel::afterFirstFrame(std::function<void()> work) {
    if (m_firstFrameFirst)
        m_deferredStart.push_back(std::move(work));
    else
        work();
}

// To be called once the first frame is up. A second call finds the list empty and the hold already
// lifted, so it does nothing more.
void AppModel::runDeferredStart() {
    // Released first: work that asks for more of what the hold defers gets it at once, not never.
    const bool held = std::exchange(m_passesHeldForStart, false);
    // Cleared before the loop, so work that itself calls afterFirstFrame is run at once instead of
    // joining a list that nobody would go through again.
    m_firstFrameFirst = false;
    // The exchange empties the member first and the loop walks the taken list, so a change to
    // m_deferredStart cannot disturb the loop.
    for (const std::function<void()>& work : std::exchange(m_deferredStart, {}))
        work();
    // One pass answers all the requests made during the hold, and it runs after the queued work.
    // Without a hold, or with no request pending, there is nothing to catch up on.
    if (held && m_passScheduled)
        registerGlobalShortcuts();
}

void AppModel::setRelaunch(std::function<void(const QStringList&)> relaunch) {
    m_relaunch = std::move(relaunch);
}

// Does nothing until setRelaunch has supplied a function, so a caller cannot take it that a
// restart is under way.
void AppModel::relaunch(const QStringList& arguments) const {
    if (m_relaunch)
        m_relaunch(arguments);
}

// Steps are optional: without a watchdog this and clearStep do nothing. The module's code is
// passed along with its title, so the step can be tied to the module.
void AppModel::recordStep(TalvornModule module) const {
    if (m_watchdog)
        m_watchdog->recordStep(moduleTitle(module), moduleCode(module));
}

void AppModel::clearStep() const {
    if (m_watchdog)
        m_watchdog->clearStep();
}

// Asked of the platform at each call and not kept, so a permission granted while the application
// runs can be seen. The platform's accessibilityTrust must not be null.
bool AppModel::isTrustedForAccessibility() const {
    return m_platform.accessibilityTrust->isTrusted();
}

} // namespace talvorn
