// The notch island's place in the application model: its controller over the notch options of the
// interface settings, the screens and pointer of the session, and its window on the overlay facility.
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/capture/ocr/OCRResultTitle.h"
#include "TALVORN/capture/recording/ScreenRecordingController.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/controller/ClipboardPasteSequence.h"
#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/audio/AudioAppActivity.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/displays/ExternalDisplayController.h"
#include "TALVORN/devices/media/MediaCommand.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/island/controller/IslandController.h"
#include "TALVORN/files/filetools/FileRecipe.h"
#include "TALVORN/files/filetools/FileRecipeRunner.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/automation/agents/AgentActivityController.h"
#include "TALVORN/automation/taskbridge/TaskNotificationController.h"
#include "TALVORN/automation/tasks/TaskMonitorController.h"
#include "TALVORN/island/controller/IslandDesktopPlatform.h"
#include "TALVORN/island/controller/IslandPanel.h"
#include "TALVORN/island/controller/KdeConnectShare.h"
#include "TALVORN/island/views/IslandView.h"
#include "TALVORN/shell/notch/NotchDropTilesCard.h"
#include "TALVORN/launcher/notes/ColorPicker.h"
#include "TALVORN/maintenance/diskimage/DiskImageDesktop.h"
#include "TALVORN/maintenance/diskimage/DiskImageInstaller.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"
#include "TALVORN/shell/mainwindow/InterfaceSettings.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"

#include "TALVORN/automation/profiles/TalvornProfileController.h"
#include "TALVORN/shell/model/IslandMediaFeed.h"
#include "TALVORN/shell/model/IslandNotchPreferences.h"
#include "TALVORN/shell/model/IslandTabPages.h"
#include "TALVORN/shell/model/IslandTimerInput.h"
#include "platform/Platform.h"
#include "platform/appearance/Appearance.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/audio/AudioSystem.h"
#include "platform/backlight/Backlight.h"
#include "platform/indicatorkeys/IndicatorKeys.h"
#include "platform/network/NetworkPath.h"
#include "platform/disks/DiskVolumes.h"
#include "platform/files/Trash.h"
#include "platform/focus/DoNotDisturb.h"
#include "platform/notifications/NotificationMonitor.h"
#include "platform/calendar/CalendarStore.h"
#include "platform/defaults/Defaults.h"
#include "platform/processes/ProcessLauncher.h"
#include "platform/keyboard/KeyboardState.h"
#include "platform/pasteboard/DragPasteboard.h"
#include "platform/pasteboard/Pasteboard.h"
#include "platform/power/Power.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QDir>
#include <QTimer>

namespace talvorn {

// Translates the saved interface preferences into the island's own options. It runs for the first
// options, for each later preference change and for the views' notchOptions, so a preference not
// copied here reaches none of them.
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
    // With no screen chosen, the default of IslandNotchOptions stays in force.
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
    // Unlike its neighbours this is the general haptic preference, carried beside the notch's own
    // so the island can weigh both.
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

namespace {

// The second field says whether the item is a video; every other kind of capture is passed on as
// not a video.
IslandCapture islandCapture(const CaptureItem& item) {
    return IslandCapture{item.path, item.kind == CaptureItem::Kind::video, item.date};
}

// Keeps the library's order and length, so an empty library gives an empty list.
QList<IslandCapture> islandCaptures(const QList<CaptureItem>& items) {
    QList<IslandCapture> captures;
    captures.reserve(items.size());
    for (const CaptureItem& item : items)
        captures.push_back(islandCapture(item));
    return captures;
}

// Keeps the session's view of screens and pointer for as long as the controller that reads it.
class DesktopHolder final : public QObject {
public:
    // Becoming a child of the owner sets the lifetime: QObject deletes children in its base
    // destructor, after the owner's own destructor and members are done. A reference the owner
    // holds to the desktop therefore stays valid through its whole teardown.
    DesktopHolder(std::unique_ptr<IslandDesktopPlatform> desktop, QObject* owner)
        : QObject(owner)
        , m_desktop(std::move(desktop)) {}

private:
    std::unique_ptr<IslandDesktopPlatform> m_desktop;
};

} // namespace

// Builds the island in three stages: it gathers guarded pointers and view services, fills the
// controller's dependencies with closures over them, then creates the controller and connects the
// other tools' signals to it. The order matters, because the media follower and the signal
// connections need a finished controller, while the controller takes its dependencies at
// construction. The caller owns the result.
std::unique_ptr<IslandController> AppModel::makeIsland(std::function<void()> showMainWindow) {
    // Null means this session cannot carry an island. The clock, window system and overlay are
    // dereferenced further down without another test; other facilities are optional and are tested
    // or passed on as pointers.
    if (!m_platform.power || !m_platform.power->clock || !m_platform.windowSystem || !m_platform.overlayWindowing)
        return nullptr;
    auto desktop = std::make_unique<IslandDesktopPlatform>(*m_platform.windowSystem, m_platform.globalInput.get(),
                                                           m_platform.x11, QCoreApplication::applicationPid());
    // A plain pointer is kept for the panel closure because the owning pointer is moved into a
    // DesktopHolder later. The object itself does not move, so the pointer stays good.
    IslandDesktopPlatform* screens = desktop.get();
    platform::OverlayWindowing* overlay = m_platform.overlayWindowing.get();
    platform::WindowSystem* windows = m_platform.windowSystem.get();
    platform::Appearance* appearance = m_platform.appearance.get();
    // The tools are held through guarded pointers, since the closures below can be called after a
    // tool has been destroyed. A missing tool then reads as absent.
    QPointer<KeepAwakeController> awake(m_keepAwake.get());
    QPointer<ScreenRecordingController> recording(m_screenRecording.get());
    QPointer<ClipboardController> clipboard(m_clipboard.get());
    QPointer<CaptureCoordinator> capture(m_capture.get());
    QPointer<OCRController> ocr(m_ocr.get());
    // The explicit this-> is needed: the new variable's name already hides the method of the same
    // name inside its own initializer.
    QPointer<TimerController> timer(&this->timer());
    NavigationRouter* router = m_router.get();
    platform::ContinuousClock* clock = m_platform.power->clock.get();

    QPointer<MediaControlsController> media(m_media.get());
    // Made once the controller is: the island's refreshes read the music through it.
    auto music = std::make_shared<QPointer<IslandMediaFollower>>();

    CallWatch::Sources calls;
    // The closures take a share of the audio system and so keep it alive. Without one, the two
    // audio sources stay unset and only the window and key sources are filled.
    if (std::shared_ptr<platform::AudioSystem> audio = m_platform.audio) {
        const platform::ApplicationIdentity* identity = m_platform.applicationIdentity.get();
        // Our own process id goes along with each reading, so the reader can tell this program's
        // audio from that of other applications.
        const qint64 ownPid = QCoreApplication::applicationPid();
        calls.inputIsRunning = [audio] { return audio->defaultSourceRunning(platform::AudioSystem::defaultTimeout); };
        calls.audioApps = [audio, identity, ownPid] { return readAudioAppActivity(*audio, identity, ownPid); };
    }
    calls.windows = m_platform.windowSystem.get();
    calls.keys = m_platform.keySender.get();

    // What the island's views reach beyond the controller: the saved layout, the main window, the battery.
    IslandViewServices views;
    InterfaceSettings* interface = m_interfaceSettings.get();
    QPointer<BatteryController> battery(m_battery.get());
    // Reads the preferences at each call, so a view sees the current options and not those from
    // when the island was built.
    views.notchOptions = [interface] { return islandOptions(interface->preferences()); };
    views.dropTileHost = [platform = &m_platform] { return notchDropTileHostHere(*platform); };
    views.saveLayout = [interface](const NotchLayoutDraft::Saved& layout) { return saveIslandLayout(*interface, layout); };
    // Takes a copy of showMainWindow, which has to happen before the original is moved into the
    // dependencies below. The destination is chosen first, so the window opens on the right page.
    views.openMainWindow = [router, showMainWindow](TalvornDestination destination) {
        router->showDestination(destination);
        if (showMainWindow)
            showMainWindow();
    };
    // Empty both when there is no battery controller and when it has no snapshot to give.
    views.battery = [battery]() -> std::optional<BatterySnapshot> {
        return battery ? battery->snapshot() : std::nullopt;
    };
    // The pages receive the opener by value, so openMainWindow must be filled in before this line.
    views.tabContent = islandTabPages(*this, views.openMainWindow);
    // The music bars follow the player's own loudness, measured only while they show.
    QPointer<AppModel> model(this);
    // Names the application whose sound should be measured. It answers only for a record that is
    // playing and carries a non-empty identifier, so paused music and a player that cannot be
    // named both give nothing.
    const auto playingApp = [media]() -> std::optional<QString> {
        if (!media || !media->state())
            return std::nullopt;
        const NowPlaying* record = media->state()->record();
        if (!record || !record->isPlaying || !record->bundleID || record->bundleID->isEmpty())
            return std::nullopt;
        return *record->bundleID;
    };
    // An empty result means there is nothing to measure, which differs from a peak of 0 for a
    // silent player.
    views.musicLoudness = [model, playingApp]() -> std::optional<float> {
        AppVolumeMixer* mixer = model ? model->appVolume() : nullptr;
        const std::optional<QString> app = playingApp();
        if (!mixer || !app)
            return std::nullopt;
        return mixer->peak(*app);
    };
    // Remembers which application is being metered. It sits behind a shared pointer because the
    // services are copied into the panel closure, and the copies must agree on what was begun.
    auto metered = std::make_shared<std::optional<QString>>();
    // Moves the metering to the application that should be measured now. With A playing, a first
    // call with true begins A; when the player has become B, the next ends A and begins B; a call
    // with false ends B.
    views.meterMusic = [model, playingApp, metered](bool shown) {
        AppVolumeMixer* mixer = model ? model->appVolume() : nullptr;
        const std::optional<QString> wanted = shown && mixer ? playingApp() : std::nullopt;
        // Repeated calls for the same application stop here, so each beginMetering() is matched by
        // a single endMetering().
        if (wanted == *metered)
            return;
        // The old application is released before the new one is begun. Without a mixer there is
        // nothing to release, and the note is simply cleared at the end.
        if (mixer && *metered)
            mixer->endMetering(**metered);
        if (mixer && wanted)
            mixer->beginMetering(*wanted);
        *metered = mixer ? wanted : std::nullopt;
    };

    // The first entries are given by position, so their order must match the structure's
    // declaration. The optional ones are set by name afterwards, before the whole is moved into
    // the controller.
    IslandController::Dependencies dependencies{
        *m_platform.power->clock, *desktop,
        [overlay, windows, screens, appearance, views, battery](IslandController& controller) -> std::unique_ptr<IslandSurface> {
            // The panel is made on demand by the controller. Screen height and reduced motion are
            // passed as functions, so a change of either is seen without building a new panel.
            auto panel = std::make_unique<IslandPanel>(IslandPanel::Dependencies{
                *overlay, windows, [screens] { return screens->primaryHeight(); },
                [appearance] { return appearance && appearance->current().reduceMotion; }});
            IslandView& view = panel->view();
            view.setServices(views);
            view.follow(controller);
            // The view is the connection's context, so the link ends with the panel and a later
            // panel makes its own.
            if (battery)
                QObject::connect(battery.data(), &BatteryController::snapshotChanged, &view, &IslandView::refreshBattery);
            return panel;
        },
        // The other tools join as their feeds are built.
        [self = QPointer<AppModel>(this), awake, recording, clipboard, timer, clock, music] {
            // Collects one fresh snapshot of what the tools are doing. Fields left untouched mean
            // that the tool is absent, switched off or idle, so nothing from an earlier refresh
            // lingers.
            IslandInputs inputs;
            // A tool's state counts only while its module is on.
            const auto on = [&self](TalvornModule module) {
                const std::optional<ModuleState> state = self ? self->moduleState(module) : std::nullopt;
                return state && state->isEnabled;
            };
            // The session count is reported whenever sessions exist; the remaining time is added
            // only when one can be worked out from their ends.
            if (awake && on(TalvornModule::awake) && !awake->sessions().isEmpty()) {
                inputs.awakeSessions = int(awake->sessions().size());
                QList<std::optional<QDateTime>> ends;
                for (const KeepAwakeSession& session : awake->sessions())
                    ends.push_back(session.endsAt);
                // The time is read once, so the test and the text describe the same instant.
                const QDateTime now = clock->wallNow();
                if (keepAwakeRemaining(ends, now))
                    inputs.awakeRemaining = keepAwakeRemainingText(ends, now);
            }
            if (recording && on(TalvornModule::screenRecording) &&
                recording->phase() == ScreenRecordingController::Phase::recording)
                inputs.recordingSeconds = recording->metrics().seconds;
            if (clipboard && on(TalvornModule::clipboard)) {
                // Without a position no paste sequence is running and the field stays empty. The
                // third of five items is passed on as item and total, together.
                if (const auto& position = clipboard->pasteSequence().position())
                    inputs.sequence = IslandSequencePosition{position->item, position->total};
            }
            // The first task waiting for the user; an agent's by its agent's name.
            if (self && self->taskMonitor() && on(TalvornModule::tasks)) {
                // Tasks no longer tracked are passed over even if their last state was waiting. Of
                // a running task, an untracked waiting one and a tracked waiting \"Build\", the
                // result is \"Build\"; the loop ends there, so later ones do not replace it.
                for (const TrackedTask& task : self->taskMonitor()->tasks()) {
                    if (task.state != TrackedTaskState::waitingForUser || task.trackingEnded)
                        continue;
                    const bool agent = task.kind == TrackedTaskKind::codex || task.kind == TrackedTaskKind::claudeCode;
                    inputs.agentWaiting = agent ? trackedtask::title(task.kind) : task.title;
                    break;
                }
            }
            // The timer is not tied to a module switch here: a run is shown whenever there is one.
            if (timer && timer->run())
                inputs.timer = islandTimerOf(*timer->run(), clock->wallNow());
            if (self && self->profiles() && self->profiles()->active())
                inputs.profileName = self->profiles()->active()->name;
            // Stays null until the follower is made, after the controller, so a refresh during
            // construction simply has no music.
            if (*music)
                (*music)->fill(inputs);
            return inputs;
        },
        m_platform.dragPasteboard.get(), m_platform.pasteboard.get(), std::move(calls),
        [capture](const IslandCapture& item) {
            // The island holds only a light copy of a capture, so the stored item is looked up
            // again by its path. If the library has dropped it meanwhile, the loop finds no match
            // and nothing opens.
            if (!capture)
                return;
            for (const CaptureItem& stored : capture->library().items()) {
                if (stored.path != item.path)
                    continue;
                // A picture opens in its editor; a recording is shown in its folder.
                if (stored.kind == CaptureItem::Kind::image)
                    capture->openCapture(stored);
                else
                    capture->revealCapture(stored);
                return;
            }
        },
        [router, showMainWindow = std::move(showMainWindow)] {
            // Opens the text recognition module within the capture page, then brings up the
            // window. The window function is moved in here, so code further down goes through
            // views.openMainWindow instead.
            router->showDestination(TalvornDestination::capture, TalvornModule::ocr);
            if (showMainWindow)
                showMainWindow();
        }};
    // A call is muted by the input's own mute while the audio devices are on and know it.
    const auto microphone = [self = QPointer<AppModel>(this)]() -> MicrophoneMuteController* {
        if (!self || !self->audioDevices())
            return nullptr;
        const std::optional<ModuleState> state = self->moduleState(TalvornModule::audioDevices);
        return state && state->isEnabled ? self->audioDevices()->microphone() : nullptr;
    };
    // Asked at each use, not once, so switching the module takes effect without rebuilding the
    // island.
    dependencies.tasksEnabled = [self = QPointer<AppModel>(this)] {
        const std::optional<ModuleState> state = self ? self->moduleState(TalvornModule::tasks) : std::nullopt;
        return state && state->isEnabled;
    };
    dependencies.showTasks = [open = views.openMainWindow] { open(TalvornDestination::tasks); };
    // The task's id, unlike the name gathered for the inputs, lets the island ask for that very
    // session to be focused.
    dependencies.waitingAgentTask = [self = QPointer<AppModel>(this)]() -> std::optional<QUuid> {
        AgentActivityController* agents = self ? self->agentActivity() : nullptr;
        return agents ? agents->waitingTaskID() : std::nullopt;
    };
    dependencies.focusAgentSession = [self = QPointer<AppModel>(this)](const QUuid& taskID, std::function<void(bool)> done) {
        AgentActivityController* agents = self ? self->agentActivity() : nullptr;
        // The callback is answered with false at once when there is no agent controller, so the
        // caller is not left waiting.
        if (!agents) {
            done(false);
            return;
        }
        agents->focusSession(taskID, [done = std::move(done)](const AgentFocusOutcome& outcome) {
            // Anything but notFound counts as success here, including outcomes that reached the
            // agent only in part.
            done(outcome.kind != AgentFocusOutcome::Kind::notFound);
        });
    };
    dependencies.cancelTextRecognition = [ocr] {
        if (ocr)
            ocr->cancel();
    };
    dependencies.toggleTimer = [timer] {
        if (timer)
            timer->toggle();
    };
    dependencies.stopTimer = [timer] {
        if (timer)
            timer->stop();
    };
    dependencies.stopRecording = [capture] {
        if (capture)
            capture->stopRecording();
    };
    dependencies.playPause = [media] {
        if (media)
            media->requestCommand(MediaCommand::playPause);
    };
    dependencies.nextTrack = [media] {
        if (media)
            media->requestCommand(MediaCommand::next);
    };
    dependencies.previousTrack = [media] {
        if (media)
            media->requestCommand(MediaCommand::previous);
    };
    dependencies.musicPlaying = [self = QPointer<AppModel>(this), media] {
        // Needs the audio module on, the media controls enabled and a record that is playing. The
        // record is tested before it is read because a state can exist with no record.
        const std::optional<ModuleState> state = self ? self->moduleState(TalvornModule::audioDevices) : std::nullopt;
        return state && state->isEnabled && media && media->isEnabled() && media->state() && media->state()->record()
            && media->state()->record()->isPlaying;
    };
    dependencies.mail = m_platform.mailComposer.get();
    // KDE Connect's tile only where its client is installed; it then shows while a device is paired.
    auto kdeConnect = std::make_unique<KdeConnectShare>();
    if (notchDropTileHostHere(m_platform).hasKdeConnect)
        dependencies.kdeConnect = kdeConnect.get();
    // The reader is made only where the accessibility tree exists; otherwise the dependency stays
    // empty.
    if (m_platform.accessibilityTree)
        dependencies.incomingCalls = std::make_shared<IncomingCallReader>(*m_platform.accessibilityTree);
    // The microphone controller is fetched anew for each question and each toggle, so switching
    // the audio module off takes the mute control away at once.
    dependencies.canToggleMicrophoneMute = [microphone] {
        MicrophoneMuteController* mute = microphone();
        return mute && mute->canToggleMute();
    };
    dependencies.toggleMicrophoneMute = [microphone] {
        if (MicrophoneMuteController* mute = microphone())
            mute->toggleMute();
    };
    dependencies.levels = {m_platform.audio, m_platform.keyboardState.get(), m_platform.backlight.get()};
    dependencies.indicatorKeys = m_platform.indicatorKeys.get();
    dependencies.feedbackSound = m_platform.feedbackSound.get();
    // The brightness keys over an external monitor go through the monitors the Displays page shows.
    dependencies.monitors = [app = QPointer<AppModel>(this)] {
        // No display controller gives an empty list, the same answer as having no external
        // monitors.
        ExternalDisplayController* displays = app ? app->externalDisplays() : nullptr;
        QList<std::shared_ptr<MonitorBrightness>> monitors;
        if (displays)
            for (const std::shared_ptr<ExternalMonitor>& monitor : displays->monitors())
                monitors.append(monitor);
        return monitors;
    };
    dependencies.lookForMonitors = [app = QPointer<AppModel>(this)] {
        ExternalDisplayController* displays = app ? app->externalDisplays() : nullptr;
        // A scan already under way is left to finish instead of being started again.
        if (displays && !displays->isScanning())
            displays->lookAgain();
    };
    dependencies.network = m_platform.networkPath.get();
    dependencies.disks = m_platform.diskVolumes.get();
    {
        // Applications from disk images go to the user's own Applications folder, the same as
        // TALVORN's own portable copy, so installing needs no more rights than the user has.
        DiskImageInstaller::Services services;
        services.confirm = DiskImageDesktop::confirm;
        services.runningCopies = DiskImageDesktop::runningCopies(m_platform.processHandles.get(), m_platform.windowSystem.get());
        // Ejecting and moving to the trash are set only where the platform has the facility. The
        // installer finds the function empty otherwise, so it must test before calling.
        if (platform::DiskVolumes* volumes = m_platform.diskVolumes.get())
            services.eject = [volumes](const QString& volume, std::function<void(bool)> done) { volumes->eject(volume, std::move(done)); };
        if (platform::Trash* trash = m_platform.trash.get())
            services.moveToTrash = [trash](const QString& path) { static_cast<void>(trash->moveToTrash(path)); };
        services.homeFolder = QDir::homePath();
        services.applicationsFolder = QDir::home().filePath(QStringLiteral("Applications"));
        // The services are moved into the installer, so they have to be complete by this point.
        dependencies.diskImages = std::make_shared<DiskImageInstaller>(std::move(services));
        // The opener is likewise left unset without a process launcher. It starts the program
        // detached and without arguments.
        if (platform::ProcessLauncher* processes = m_platform.processLauncher.get())
            dependencies.openInstalled = [processes](const QString& program) {
                static_cast<void>(processes->spawnDetached(program, {}));
            };
    }
    dependencies.focus = m_platform.doNotDisturb.get();
    dependencies.notifications = m_platform.notificationMonitor.get();
    dependencies.calendar = m_platform.calendarStore.get();
    // Nothing of the calendars is read until the user allowed it on the Today page.
    const auto consentKey = [](IslandCalendar::Kind kind) {
        return kind == IslandCalendar::Kind::events ? QStringLiteral("talvorn.island.calendarConsent")
                                                    : QStringLiteral("talvorn.island.remindersConsent");
    };
    // The first function reads the consent, the second records it. A value never saved reads as
    // false, and the writer only ever stores true.
    dependencies.calendarConsent = {
        [defaults = m_settingsStore.defaults(), consentKey](IslandCalendar::Kind kind) {
            return defaults->boolean(consentKey(kind)).value_or(false);
        },
        [defaults = m_settingsStore.defaults(), consentKey](IslandCalendar::Kind kind) {
            static_cast<void>(defaults->setValue(consentKey(kind), true));
        }};
    // Only https links of video-call services come here.
    dependencies.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    // Without application identity neither names nor launching are offered, and both functions
    // stay empty.
    if (const platform::ApplicationIdentity* apps = m_platform.applicationIdentity.get()) {
        dependencies.applicationName = [apps](const QString& id) { return apps->applicationName(id); };
        // Only an installed application starts, by its own entry's command and nothing more.
        dependencies.openApplication = [apps, processes = m_platform.processLauncher.get()](const QString& id) {
            // The first element is the program and the rest are its arguments: {\"viewer\",
            // \"--new\"} starts viewer with --new. An unknown id or an empty command starts
            // nothing, and a missing folder is passed as an empty string.
            const std::optional<QStringList> command = apps->launchCommand(id);
            if (processes && command && !command->isEmpty())
                static_cast<void>(
                    processes->spawnDetached(command->first(), command->mid(1), apps->launchFolder(id).value_or(QString())));
        };
    }
    // The Shelf tile and a download's "put it on the Shelf" switch the Shelf on, as the user asked for it.
    if (m_shelf) {
        dependencies.addToShelf = [self = QPointer<AppModel>(this)](const QList<QUrl>& urls,
                                                                  std::function<void(IslandShelfOutcome)> done) {
            ShelfController* shelf = self ? self->shelf() : nullptr;
            if (!shelf)
                return;
            // Each address becomes one incoming value, in the order given.
            QList<ShelfIncoming> values;
            for (const QUrl& url : urls)
                values.append(url);
            // Adds up the items of all collections: two collections holding 3 and 1 items report
            // 4. It uses the plain shelf pointer, so it may be called only after the shelf is
            // known to exist, as the guarded test in the callback makes sure.
            const auto itemCount = [shelf] {
                int count = 0;
                for (const ShelfCollection& collection : shelf->collections())
                    count += int(collection.items.size());
                return count;
            };
            const bool taken = self->keepOnShelf(
                values,
                [shelf = QPointer<ShelfController>(shelf), itemCount, done](const QList<bool>&) {
                    if (shelf)
                        done({IslandShelfOutcome::Kind::added, shelf->message().value_or(QString()), itemCount()});
                },
                true);
            // A shelf that is on but holds no collections reports the items as unusable; any other
            // refusal is reported as refused.
            if (!taken)
                done({shelf->isEnabled() && shelf->collections().isEmpty() ? IslandShelfOutcome::Kind::unusable
                                                                           : IslandShelfOutcome::Kind::refused});
        };
        // Copies addToShelf, so it has to be set after it. The outcome is dropped, since this
        // route has no place to show one.
        dependencies.putOnShelf = [add = dependencies.addToShelf](const QString& path) {
            add({QUrl::fromLocalFile(path)}, [](const IslandShelfOutcome&) {});
        };
    }
    // A drop tile's recipe runs through the file tools, which save their outputs beside the files, as
    // every tile's caption says: Make Smaller too, at its preset limit, with no studio to review in.
    dependencies.runRecipe = [self = QPointer<AppModel>(this), open = views.openMainWindow](
                                 IslandRecipe recipe, const QStringList& files,
                                 std::function<void(IslandRecipeOutcome)> done) -> std::optional<QString> {
        // The runner is looked up when a tile is used, so building the island does not build the
        // file tools' runner.
        FileRecipeRunner* runner = self ? self->fileRecipes() : nullptr;
        // Maps the island's recipe to the file tools' own. The line after the switch serves only a
        // value outside the listed ones, as every listed case returns by itself.
        const FileRecipe fileRecipe = [recipe] {
            switch (recipe) {
            case IslandRecipe::smallerImages:
                return FileRecipe::smallerImages;
            case IslandRecipe::smallerVideo:
                return FileRecipe::smallerVideo;
            case IslandRecipe::smallerPDF:
                return FileRecipe::smallerPDF;
            case IslandRecipe::zip:
                return FileRecipe::zip;
            case IslandRecipe::cutOut:
                return FileRecipe::cutOut;
            }
            return FileRecipe::zip;
        }();
        // An empty return tells the caller that nothing was started, and done is not called in
        // that case. Otherwise the title is returned at once and the outcome follows through done.
        if (!runner || !runner->offers(fileRecipe))
            return std::nullopt;
        const QString title = FileRecipes::title(fileRecipe);
        const FileRecipeTool tool = FileRecipes::tool(fileRecipe);
        // The runner owns the watcher and is also the context of its signal, so both end with it.
        auto* watcher = new QFutureWatcher<void>(runner);
        // Connected before the future is set: a run that has already finished would otherwise
        // signal before anyone listened.
        QObject::connect(watcher, &QFutureWatcher<void>::finished, runner,
                         [watcher, runner = QPointer<FileRecipeRunner>(runner), tool, title, open, done] {
                             watcher->deleteLater();
                             IslandRecipeOutcome outcome;
                             outcome.title = title;
                             // The outcome is read from the runner's status for this tool, because
                             // the future itself carries no value.
                             const std::optional<FileRecipeStatus> status = runner ? runner->status(tool) : std::nullopt;
                             // Only a status with a result counts as saved. A status without one,
                             // or no status at all, is a failure, which offers the file tools page
                             // instead of a reveal.
                             if (status && status->result) {
                                 outcome.kind = IslandRecipeOutcome::Kind::saved;
                                 outcome.result = *status->result;
                                 outcome.reveal = [runner, tool] {
                                     if (runner)
                                         runner->reveal(tool);
                                 };
                             } else {
                                 outcome.kind = IslandRecipeOutcome::Kind::failed;
                                 outcome.problem = status ? status->problem : std::nullopt;
                                 outcome.showTools = [open] { open(TalvornDestination::fileTools); };
                             }
                             done(outcome);
                         });
        watcher->setFuture(runner->run(fileRecipe, files, FileRecipeRunner::Ending::savedBeside));
        return title;
    };
    // The folder the desktop's user directories name (xdg-user-dirs), else "Downloads" at home.
    dependencies.downloadsFolder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // An empty path means Qt could not determine the location, so the folder at home stands in for
    // it.
    if (dependencies.downloadsFolder.isEmpty())
        dependencies.downloadsFolder = QDir::home().filePath(QStringLiteral("Downloads"));
    // The dependencies are moved away here, so everything the controller should have must be set
    // above. Later wiring goes through the controller itself.
    auto island = std::make_unique<IslandController>(std::move(dependencies),
                                                     islandOptions(m_interfaceSettings->preferences()));
    IslandController* controller = island.get();
    // Hands the desktop to the controller's lifetime. The dependencies refer to this object, so
    // letting the local pointer destroy it at the end of the method would leave the controller
    // with a dead reference.
    new DesktopHolder(std::move(desktop), controller);
    // Held by the controller, which outlives its signals.
    if (kdeConnect->isInstalled())
        kdeConnect.release()->setParent(controller);

    // The follower needs the finished controller, so it can only be made now. Storing it in the
    // shared pointer is what lets the inputs closure above begin to report music.
    if (media) {
        // The music counts, and is watched, while the audio devices are on and the user wants to see it.
        *music = new IslandMediaFollower(*controller, *media, *clock, [self = QPointer<AppModel>(this), media] {
            const std::optional<ModuleState> state = self ? self->moduleState(TalvornModule::audioDevices) : std::nullopt;
            return state && state->isEnabled && media && media->preferences().showsNowPlaying;
        });
    }

    // Every colour the picker puts on the clipboard is told on the island; one the clipboard refused
    // is not "copied" (the picker says so itself).
    if (m_platform.pasteboard) {
        ColorPickerController& picker = colors();
        // Carries a failed copy from the signal to the callback of the same pick, which relies on
        // copyFailed arriving before onPicked. It is shared because both closures outlive this
        // method.
        auto refused = std::make_shared<bool>(false);
        connect(&picker, &ColorPickerController::copyFailed, controller, [refused] { *refused = true; });
        picker.onPicked = [island = QPointer(controller), refused](const PickedColor&, const QString& text) {
            // The exchange comes first in the test, so the flag is cleared even if the island is
            // gone. One refused color therefore does not silence the next one.
            if (!std::exchange(*refused, false) && island)
                island->handleColorCopied(text);
        };
    }

    // An outcome the island announces itself is not posted as a task notification too.
    if (m_taskMonitor && m_taskMonitor->notifications()) {
        // The notification controller keeps this callback, so the island and the monitor are both
        // held guarded and tested at each call.
        QPointer<IslandController> shown(controller);
        QPointer<TaskMonitorController> monitor(m_taskMonitor.get());
        m_taskMonitor->notifications()->notchCovers = [shown, monitor](TrackedTaskState state) {
            if (!shown || !shown->isRunning() || !monitor || !monitor->isEnabled())
                return false;
            // Read at each question, so changed options decide at once. Both showing notices and
            // replacing notifications must be on before the island takes over from a normal
            // notification.
            const IslandBehavior& behavior = shown->behavior();
            if (!behavior.showsNotices || !behavior.replacesNotifications)
                return false;
            // Finished and failed tasks are covered whatever activities are hidden. A waiting task
            // is covered only while the agent activity is visible: with it hidden the answer is
            // false, and the notification is posted as usual.
            return state == TrackedTaskState::completed || state == TrackedTaskState::failed ||
                   (state == TrackedTaskState::waitingForUser &&
                    !behavior.hiddenActivities.contains(IslandActivityKind::agent));
        };
    }

    InterfaceSettings* settings = m_interfaceSettings.get();
    // Options are applied in place, so a changed preference needs no new island.
    connect(settings, &InterfaceSettings::preferencesChanged, controller,
            [controller, settings] { controller->applyOptions(islandOptions(settings->preferences())); });

    // A burst of changes of the other tools costs one refresh, 60 ms after its first change. A change
    // does not put the refresh off again: tools that change more often than that would hold the island
    // back to its own one-second clock.
    auto* debounce = new QTimer(controller);
    debounce->setSingleShot(true);
    debounce->setInterval(60);
    connect(debounce, &QTimer::timeout, controller, [controller] { controller->refreshActivities(true); });
    // With a change at 0 ms the refresh comes at 60 ms, and another at 40 ms joins it. A change at
    // 70 ms starts the timer again and is shown at 130 ms.
    const auto soon = [debounce] {
        if (!debounce->isActive())
            debounce->start();
    };
    if (awake)
        connect(awake.data(), &KeepAwakeController::changed, debounce, soon);
    // The inputs count a tool only while its module is on, so switching a module has to cause a
    // refresh as well.
    connect(this, &AppModel::moduleStatesChanged, debounce, soon);
    if (m_profiles)
        connect(m_profiles.get(), &TalvornProfileController::changed, debounce, soon);
    // An agent starting or stopping to wait for the user.
    if (m_taskMonitor)
        connect(m_taskMonitor.get(), &TaskMonitorController::changed, debounce, soon);
    if (timer)
        connect(timer.data(), &TimerController::runChanged, debounce, soon);
    // The recording's clock is shown beside the capture bar's own: it moves on the same tick.
    if (recording)
        connect(recording.data(), &ScreenRecordingController::stateChanged, controller,
                [controller] { controller->refreshActivities(true); });
    if (clipboard)
        connect(&clipboard->pasteSequence(), &ClipboardPasteSequence::positionChanged, debounce, soon);

    // The first reading and the library as it stands are only remembered.
    if (BatteryController* battery = m_battery.get()) {
        // The current snapshot is handed over before the signal is connected, which gives the
        // controller a starting point to compare later changes with.
        controller->powerChanged(battery->snapshot());
        connect(battery, &BatteryController::snapshotChanged, controller,
                [controller, battery] { controller->powerChanged(battery->snapshot()); });
    }
    if (ocr) {
        // Passes the whole recognition state on at each change. Nothing is sent at connection
        // time, so a result from before the island existed is not announced.
        const auto follow = [controller, ocr] {
            if (!ocr)
                return;
            // The reading phase is recognised by its exact displayed text, ellipsis included, so
            // this literal has to change together with the phase text of the recognition
            // controller.
            controller->textRecognitionChanged(IslandTextRecognition{
                ocr->isBusy(), ocr->phase() == QStringLiteral("Reading text…"), ocr->progress(), ocr->failed(),
                ocrResultTitle(ocr->message(), ocr->failed(), ocr->text())});
        };
        connect(ocr.data(), &OCRController::changed, controller, follow);
    }
    if (capture) {
        CaptureLibrary* library = &capture->library();
        // The items already stored are made known before changes are followed, so that old
        // captures are not taken for new ones when the next change arrives.
        controller->knowCaptures(islandCaptures(library->items()));
        connect(library, &CaptureLibrary::itemsChanged, controller,
                [controller, library] { controller->capturesChanged(islandCaptures(library->items())); });
    }

    // Two signals are followed per screen, because a panel can shrink the usable area while the
    // screen's full geometry stays the same.
    const auto follow = [controller](QScreen* screen) {
        for (const auto signal : {&QScreen::geometryChanged, &QScreen::availableGeometryChanged})
            connect(screen, signal, controller, &IslandController::screenParametersChanged);
    };
    // Covers the screens present now; later ones come through screenAdded.
    for (QScreen* screen : QGuiApplication::screens())
        follow(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, controller, [controller, follow](QScreen* screen) {
        // The new screen is followed first and then reported, since its arrival changes the layout
        // even if its geometry never changes afterwards.
        follow(screen);
        controller->screenParametersChanged();
    });
    // A removed screen needs no disconnecting, as Qt drops the connections of a destroyed object.
    // Only the layout has to be worked out again.
    connect(qGuiApp, &QGuiApplication::screenRemoved, controller, &IslandController::screenParametersChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, controller, &IslandController::screenParametersChanged);
    return island;
}

} // namespace talvorn
