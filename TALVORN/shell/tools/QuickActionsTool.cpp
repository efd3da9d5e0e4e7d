// The command palette's actions on the application: what it offers from the live state of the model
// and the tools, why an action cannot run now, and what running it does.
#include "TALVORN/apps/inventory/AppInventoryController.h"
#include "TALVORN/automation/modeldata/ModelDataController.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/clipboard/snippets/SnippetLibrary.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/displays/SoftwareDimmingController.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/files/diskactivity/DiskSpaceController.h"
#include "TALVORN/files/duplicates/DuplicateController.h"
#include "TALVORN/files/favorites/FolderFavoritesController.h"
#include "TALVORN/files/shelf/ShelfController.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/launcher/panel/QuickActionsPanel.h"
#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/power/fans/FanControlController.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/rules/KeepAwakeTriggerController.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"
#include "TALVORN/shell/mainwindow/DestinationPageRow.h"
#include "TALVORN/shell/mainwindow/NavigationRouter.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "platform/Platform.h"
#include "platform/windows/WindowSystem.h"
#include "TALVORN/vocabulary/PageSection.h"
#include "shared/BatterySnapshot.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPromise>
#include <QTimer>
#include <chrono>
#include <memory>

namespace talvorn {

namespace {

using Kind = QuickAction::Kind;
// How long the palette waits for a battery reading before it describes what it has.
constexpr std::chrono::seconds batteryReadWait{5};
// The same for a full statistics read, storage included.
constexpr std::chrono::milliseconds metricsReadWait{10000};
using Outcome = QuickActionPalette::Outcome;

// A module the model has no state for counts as off, the same as one that is switched off.
bool moduleOn(const AppModel& model, TalvornModule module) {
    const auto state = model.moduleState(module);
    return state && state->isEnabled;
}

// Looks the target up by id among the windows the model lists now and returns a copy. The palette
// passes only the id, so a window that has left the list since it was chosen gives nothing here,
// just like no target at all.
std::optional<WindowSnapshot> targetWindow(const AppModel& model, std::optional<quint32> target) {
    if (!target)
        return std::nullopt;
    for (const WindowSnapshot& window : model.visibleWindows()) {
        if (window.windowID == *target)
            return window;
    }
    return std::nullopt;
}

// What the palette says after a keep-awake action: the controller's own message, else the sessions
// that run now, else `ended`.
const SavedWindowRegion* savedRegion(const AppModel& model, const std::optional<QUuid>& id) {
    // Regions are matched by id, so two that share a name stay apart. An action without an id and
    // a region deleted in the meantime both give null.
    if (!id)
        return nullptr;
    for (const SavedWindowRegion& region : model.windowBehavior().regions)
        if (region.id == *id)
            return &region;
    return nullptr;
}

// Null when the audio devices are absent; callers test the result before they use it.
MicrophoneMuteController* microphone(const AppModel& model) {
    return model.audioDevices() ? model.audioDevices()->microphone() : nullptr;
}

// A future that gives `describe()` once `finished` is emitted by `sender`, or after `limit` at the
// latest. Cancelled by the palette as it goes, it gives nothing.
template <typename Sender, typename Signal>
QFuture<std::optional<QString>> feedbackWhen(Sender* sender, Signal finished, std::chrono::milliseconds limit,
                                             std::function<std::optional<QString>()> describe) {
    // Both the signal and the timer need the promise, and a promise can't be copied, so they share
    // it. It also has to stay alive until one of them finishes it, after this function has
    // returned the future.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    // Whichever of the two comes first answers, and the other finds the future finished and
    // returns. With a limit of 10,000 ms and a signal after 800 ms, the text is given at 800 ms
    // and the timer's call does nothing. `describe` runs only then, so it speaks of the state
    // after the work.
    const auto finish = [promise, describe] {
        if (promise->future().isFinished())
            return;
        if (!promise->isCanceled())
            promise->addResult(describe());
        promise->finish();
    };
    // Only the first signal after this line counts. The sender is the context of both calls, so
    // neither comes once it is destroyed. Qt cancels a future whose promise is destroyed
    // unfinished, so the wait does not stay open for good.
    QObject::connect(sender, finished, sender, finish, Qt::SingleShotConnection);
    QTimer::singleShot(limit, sender, finish);
    return promise->future();
}

// Running sessions win over `ended`: when the manual toggle session ends while another goes on,
// the palette names the one still running instead of saying that the toggle session has ended. A
// message of the controller comes before both.
QString keepAwakeFeedback(const KeepAwakeController& awake, const QString& ended) {
    if (awake.message())
        return *awake.message();
    if (!awake.sessions().isEmpty())
        return QStringLiteral("Keep Awake: %1.").arg(awake.activeSessionsText());
    return ended;
}

// The application of the current scan with this identity, if it is still there.
const InstalledApplication* installedApp(const AppInventoryController& inventory, const QString& path) {
    // Null as long as no scan has given a snapshot. The result leads into the current scan's list,
    // so callers look the app up at the moment of use instead of keeping it.
    if (!inventory.snapshot())
        return nullptr;
    for (const InstalledApplication& app : inventory.snapshot()->apps)
        if (app.id() == path)
            return &app;
    return nullptr;
}

} // namespace

// Builds the offered actions from scratch at each call, in the order in which they are appended.
// Here modules and controllers decide what appears at all; whether an offered action can run at
// this moment is answered by `unavailableReason` below. Switching off the duplicates module thus
// removes its rescan, while a running scan only blocks it.
QList<QuickAction> quickActionCatalogue(const AppModel& model) {
    QList<QuickAction> actions{QuickAction::of(Kind::overview)};
    // A module is offered only if it is on and its destination has a page to show.
    for (const ModuleState& state : model.moduleStates()) {
        if (state.isEnabled && hasDestinationPage(destinationForModule(state.module)))
            actions.append(QuickAction::navigateTo(state.module));
    }
    // Adds the pages that belong to no module; the others are left to the loop above. Home is
    // already in the list as the overview, and profiles follow with the fixed actions at the end,
    // so both are skipped here.
    for (TalvornDestination page : allDestinations()) {
        if (page == TalvornDestination::home || page == TalvornDestination::profiles)
            continue;
        if (destinationModules(page).empty() && hasDestinationPage(page))
            actions.append(QuickAction::pageOf(page));
    }
    if (moduleOn(model, TalvornModule::windows)) {
        for (WindowArrangement arrangement : allWindowArrangements())
            actions.append(QuickAction::arranging(arrangement));
        for (const SavedWindowRegion& region : model.windowBehavior().regions)
            actions.append(QuickAction::regionOf(region.id, region.name));
    }
    if (moduleOn(model, TalvornModule::battery))
        actions.append(QuickAction::of(Kind::refreshBattery));
    // The window list serves both modules, so either one is enough to offer the refresh, which
    // still appears once.
    if (moduleOn(model, TalvornModule::windows) || moduleOn(model, TalvornModule::switcher))
        actions.append(QuickAction::of(Kind::refreshWindows));
    // A rescan needs something to scan again, so it is offered only after a folder has been
    // chosen. Duplicates and disk space below follow the same rule.
    if (const ModelDataController* data = model.modelData();
        data && moduleOn(model, TalvornModule::modelData) && data->selectedFolder())
        actions.append(QuickAction::of(Kind::rescanModelData));
    if (moduleOn(model, TalvornModule::displays))
        actions.append(QuickAction::of(Kind::refreshDisplays));
    // Muting depends on what the microphone controller can do now and not on a module switch.
    // Ending a hold is offered only while there is one.
    if (const MicrophoneMuteController* mic = microphone(model)) {
        if (mic->canToggleMute())
            actions.append(QuickAction::of(Kind::toggleInputMute));
        if (mic->heldAction())
            actions.append(QuickAction::of(Kind::endMicrophoneHold));
    }
    if (const MediaControlsController* media = model.media(); media && media->isEnabled())
        for (MediaCommand command : allMediaCommands)
            actions.append(QuickAction::mediaOf(command));
    // Offered only for an image that still waits for its text: with text already read or a job
    // running, the action disappears.
    if (const OCRController* ocr = model.ocr();
        ocr && moduleOn(model, TalvornModule::ocr) && ocr->image() && ocr->text().isEmpty() && !ocr->isBusy())
        actions.append(QuickAction::of(Kind::recognizeImage));
    // A camera that is still starting counts too, so the start can be stopped before the preview
    // runs.
    if (const CameraController* camera = model.camera();
        camera && (camera->phase() == CameraController::Phase::starting ||
                   camera->phase() == CameraController::Phase::previewing))
        actions.append(QuickAction::of(Kind::stopCameraPreview));
    if (const DisplayInventoryController* displays = model.displays(); displays && displays->dimming().hasActiveDimming())
        actions.append(QuickAction::of(Kind::clearSoftwareDimming));
    if (const DuplicateController* duplicates = model.duplicates();
        duplicates && moduleOn(model, TalvornModule::duplicates) && duplicates->selectedFolder())
        actions.append(QuickAction::of(Kind::rescanDuplicates));
    if (const DiskSpaceController* disk = model.diskSpace();
        disk && moduleOn(model, TalvornModule::diskSpace) && disk->selectedFolder())
        actions.append(QuickAction::of(Kind::rescanDiskSpace));
    if (moduleOn(model, TalvornModule::statistics) && model.statistics())
        actions.append(QuickAction::of(Kind::refreshMetrics));
    // The enabled service is enough by itself: with the fans module off, both fan actions are
    // still offered. With the module on but the service not enabled, only the refresh is.
    if (const FanControlController* fans = model.fans()) {
        const bool serviceOn = fans->serviceStatus() == FanControlController::ServiceStatus::enabled;
        if (moduleOn(model, TalvornModule::fans) || serviceOn)
            actions.append(QuickAction::of(Kind::refreshFans));
        if (serviceOn)
            actions.append(QuickAction::of(Kind::automaticFans));
    }
    if (const KeepAwakeController* awake = model.keepAwakeController(); awake && moduleOn(model, TalvornModule::awake)) {
        actions.append(QuickAction::of(Kind::startKeepAwake));
        actions.append(QuickAction::of(Kind::toggleManualSession));
        if (awake->hasAnySession())
            actions.append(QuickAction::of(Kind::endKeepAwake));
        // The action carries whether the rules are paused now, which decides what running it will
        // do. Without rules there is nothing to pause.
        if (const KeepAwakeTriggerController* rules = model.keepAwakeTriggers(); rules && !rules->configuration().rules.isEmpty())
            actions.append(QuickAction::pausingRules(rules->configuration().isPaused));
    }
    // The saved folders, not the recents; then every saved text.
    if (const FolderFavoritesController* favorites = model.favorites(); favorites && moduleOn(model, TalvornModule::favorites))
        for (const SavedFolder& folder : favorites->library().folders)
            actions.append(QuickAction::folderOf(folder.id, folder.name));
    if (moduleOn(model, TalvornModule::snippets))
        for (const TextSnippet& snippet : model.snippetLibrary().snippets())
            actions.append(QuickAction::snippetOf(snippet.id, snippet.title));
    // Every collection, then every item of every collection.
    if (const ShelfController* shelf = model.shelf(); shelf && moduleOn(model, TalvornModule::shelf)) {
        for (const ShelfCollection& collection : shelf->collections())
            actions.append(QuickAction::shelfCollectionOf(collection.id, collection.name));
        // The last argument marks items whose payload is text, the only ones that `copyShelfText`
        // accepts.
        for (const ShelfCollection& collection : shelf->collections())
            for (const ShelfItem& item : collection.items)
                actions.append(QuickAction::shelfItemOf(collection.id, collection.name, item.id, item.title,
                                                        std::holds_alternative<QString>(item.payload)));
    }
    // Every installed application, as the last scan found it.
    if (const AppInventoryController* inventory = model.appInventory(); inventory && moduleOn(model, TalvornModule::apps)) {
        // Added before the snapshot is tested, so a refresh is offered even when no scan has given
        // a list.
        actions.append(QuickAction::of(Kind::refreshApps));
        if (inventory->snapshot())
            for (const InstalledApplication& app : inventory->snapshot()->apps)
                actions.append(QuickAction::appOf(app.id(), app.name));
    }
    // These depend on no module and are added at every call.
    for (Kind always : {Kind::sleepDiagnostics, Kind::awakeRules, Kind::profiles, Kind::settings, Kind::shortcutSettings,
                        Kind::configuration, Kind::welcome})
        actions.append(QuickAction::of(always));
    return actions;
}

// Binds the palette to the model through functions that look at the live state at each call. The
// model is held by guarded pointer and each function copes with its absence; the bridge is kept as
// a plain pointer and must outlive the returned source. A target window travels as an id and is
// looked up again wherever it is needed.
QuickActionPalette::Source quickActionSource(AppModel& model, SceneBridge& bridge) {
    QPointer<AppModel> owner(&model);
    QuickActionPalette::Source source;
    source.catalogue = [owner] { return owner ? quickActionCatalogue(*owner) : QList<QuickAction>{}; };
    // Gives the text that tells why an action is blocked, or nothing when it may run. Kinds not
    // named below are not blocked here, and `run` tests again for what it needs, since the state
    // can change in between.
    source.unavailableReason = [owner](const QuickAction& action,
                                       std::optional<quint32> target) -> std::optional<QString> {
        if (!owner)
            return std::nullopt;
        if (action.kind == Kind::refreshDisplays) {
            const DisplayInventoryController* displays = owner->displays();
            if (!displays || !displays->isEnabled() || displays->isReading())
                return QStringLiteral("Enable Display Inventory and wait for the current refresh to finish.");
            return std::nullopt;
        }
        if (action.kind == Kind::rescanModelData) {
            const ModelDataController* data = owner->modelData();
            if (!data || !data->isEnabled() || data->isBusy() || !data->selectedFolder())
                return QStringLiteral("Choose a folder in Model Data and wait for the current work to finish.");
            return std::nullopt;
        }
        if (action.kind == Kind::rescanDuplicates) {
            const DuplicateController* duplicates = owner->duplicates();
            if (!duplicates || !duplicates->isEnabled() || duplicates->isScanning() || !duplicates->selectedFolder())
                return QStringLiteral("Choose a folder on the Duplicates page and wait for the current scan to "
                                      "finish.");
            return std::nullopt;
        }
        if (action.kind == Kind::rescanDiskSpace) {
            const DiskSpaceController* disk = owner->diskSpace();
            if (!disk || !disk->isEnabled() || disk->isScanning() || !disk->selectedFolder())
                return QStringLiteral("Choose a folder in Disk Space and wait for the current scan to finish.");
            return std::nullopt;
        }
        if (action.kind == Kind::startKeepAwake) {
            const KeepAwakeController* awake = owner->keepAwakeController();
            // A missing controller gives no reason, and `run` then returns an empty outcome. The
            // text is kept for a controller that is there but takes no further session.
            if (awake && !awake->canStartSession())
                return QStringLiteral("End a session before adding another.");
            return std::nullopt;
        }
        if (action.kind == Kind::toggleManualSession) {
            const KeepAwakeController* awake = owner->keepAwakeController();
            if (awake && !awake->canToggleSession())
                return QStringLiteral("End a session before starting the independent toggle session.");
            return std::nullopt;
        }
        if (action.kind == Kind::refreshFans || action.kind == Kind::automaticFans) {
            const FanControlController* fans = owner->fans();
            if (fans && fans->busy())
                return QStringLiteral("Wait for the fan service to respond.");
            return std::nullopt;
        }
        if (action.kind == Kind::region) {
            if (!savedRegion(*owner, action.itemID))
                return QStringLiteral("This region no longer exists.");
            // Only the general window conditions hold for a region; maximizing stands for it.
            return owner->windowActionBlocker(WindowArrangement::maximize, targetWindow(*owner, target));
        }
        if (action.kind == Kind::openShelfItem) {
            const ShelfController* shelf = owner->shelf();
            if (!shelf || !action.itemID || !action.collectionID)
                return QStringLiteral("Shelf is off.");
            return shelf->unavailableReason(*action.itemID, *action.collectionID);
        }
        if (action.kind == Kind::copyShelfText) {
            const ShelfController* shelf = owner->shelf();
            if (!shelf || !shelf->isEnabled() || shelf->isBusy() || shelf->needsRecovery())
                return QStringLiteral("Shelf is off, busy, or needs recovery.");
            for (const ShelfCollection& collection : shelf->collections()) {
                // The action's id is an optional, and an empty one equals no collection. The loop
                // then finds nothing and the text at the end is returned.
                if (collection.id != action.collectionID)
                    continue;
                for (const ShelfItem& item : collection.items)
                    if (item.id == action.itemID && std::holds_alternative<QString>(item.payload))
                        return std::nullopt;
                break;
            }
            return QStringLiteral("This text is no longer in the collection.");
        }
        if (action.kind == Kind::openApp) {
            const AppInventoryController* inventory = owner->appInventory();
            if (!inventory || !inventory->isEnabled())
                return QStringLiteral("Installed Apps is off.");
            const InstalledApplication* app = installedApp(*inventory, action.appPath);
            if (!app)
                return QStringLiteral("This app is no longer installed.");
            return inventory->applicationForOpening(*app);
        }
        if (action.kind == Kind::refreshApps) {
            const AppInventoryController* inventory = owner->appInventory();
            if (!inventory || !inventory->isEnabled())
                return QStringLiteral("Installed Apps is off.");
            if (inventory->isScanning())
                return QStringLiteral("Wait for the current scan to finish.");
            return std::nullopt;
        }
        // Only arranging is left to test; any other kind that comes this far is not held back.
        if (action.kind != Kind::arrange || !action.arrangement)
            return std::nullopt;
        // A target that is no longer listed reaches the blocker as no window.
        return owner->windowActionBlocker(*action.arrangement, targetWindow(*owner, target));
    };
    source.targets = [owner] {
        QList<QuickActionPalette::Target> targets;
        if (!owner)
            return targets;
        for (const WindowSnapshot& window : owner->visibleWindows()) {
            // The application's name goes before the title unless both are the same: "Finder" with
            // the title "Downloads" becomes "Finder · Downloads", while a Finder window titled
            // "Finder" is listed as just "Finder".
            const QString title = window.displayTitle();
            targets.append({window.windowID, title == window.ownerName
                                                 ? window.ownerName
                                                 : window.ownerName + QStringLiteral(" \u00B7 ") + title});
        }
        return targets;
    };
    // Calls `changed` when module states or the window list change, the first affecting the
    // catalogue and the second the targets. The connections belong to `context` and end with it,
    // so nobody has to undo them.
    source.watch = [owner](QObject* context, std::function<void()> changed) {
        if (!owner)
            return;
        QObject::connect(owner, &ModuleDirectory::moduleStatesChanged, context, changed);
        QObject::connect(owner, &WindowManagementModel::visibleWindowsChanged, context, changed);
    };
    // Carries out one action and tells the palette how it went. The answer is `closes` for work
    // that needs no reply, an outcome with a text when the reply is known at once, or one with a
    // future whose text comes later. An empty outcome means that something the action needs was
    // gone.
    source.run = [owner, bridge = &bridge](const QuickAction& action, std::optional<quint32> target) -> Outcome {
        if (!owner)
            return {};
        AppModel& model = *owner;
        // The router is set before the window is brought up, so the window appears on the wanted
        // page and not on the last one.
        const auto show = [&model, bridge](TalvornDestination page, std::optional<TalvornModule> module) {
            model.router().showDestination(page, module);
            bridge->showMainWindow();
        };
        const auto showSection = [&model, bridge](PageSection section) {
            model.router().showSection(section);
            bridge->showMainWindow();
        };
        const auto openSettings = [bridge] {
            if (bridge->openSettingsAction())
                bridge->openSettingsAction()();
        };
        const Outcome closes{true, std::nullopt, false, std::nullopt};
        switch (action.kind) {
        case Kind::overview:
            show(TalvornDestination::home, std::nullopt);
            return closes;
        // The module is read without a test, so an action of this kind must carry one, as those
        // made by `navigateTo` from a module do. The same holds for the destination of a page
        // action.
        case Kind::navigate:
            show(destinationForModule(*action.module), action.module);
            return closes;
        case Kind::page:
            show(*action.destination, std::nullopt);
            return closes;
        case Kind::arrange: {
            // Looked up at the moment of running; a window gone by now ends the action without a
            // message.
            const auto window = targetWindow(model, target);
            if (!window)
                return {};
            // Continued on the application: the palette may be gone when the window has moved.
            QFuture<std::optional<QString>> task =
                thenQueued(model.arrange(*action.arrangement, *window), qApp, [owner]() -> std::optional<QString> {
                    // Read only when the arrangement has ended, so this is the model's feedback at
                    // that time; the model may be gone by then.
                    if (!owner || !owner->windowManagementFeedback())
                        return std::nullopt;
                    return owner->windowManagementFeedback()->message;
                });
            return {false, std::nullopt, true, task};
        }
        case Kind::region: {
            const auto window = targetWindow(model, target);
            // Both are looked up again, as the region may have been deleted and the window closed
            // while the palette was open.
            const SavedWindowRegion* region = savedRegion(model, action.itemID);
            if (!window || !region)
                return {};
            // Like an arrangement, continued on the application and never on the palette.
            QFuture<std::optional<QString>> task =
                thenQueued(model.applyRegion(*region, *window), qApp, [owner]() -> std::optional<QString> {
                    if (!owner || !owner->windowManagementFeedback())
                        return std::nullopt;
                    return owner->windowManagementFeedback()->message;
                });
            return {false, std::nullopt, false, task};
        }
        case Kind::refreshMetrics: {
            StatisticsController* statistics = model.statistics();
            if (!statistics)
                return {};
            // `describe` may run up to ten seconds from now, so it keeps a guarded pointer and
            // treats a controller that is gone like one without readings.
            const QPointer<StatisticsController> watched(statistics);
            const auto describe = [watched]() -> std::optional<QString> {
                if (watched && watched->snapshot() && watched->snapshot()->hasReadings())
                    return QStringLiteral("System metrics refreshed. CPU and network rates need two samples.");
                return QStringLiteral("Measurements are unavailable. Check that System sampling is on and try again.");
            };
            // A false result means there is nothing to wait for, so what is known already is
            // described at once.
            if (!statistics->refresh(true))
                return {false, describe(), false, std::nullopt};
            // The wait is connected after `refresh` has returned, so a change signalled during
            // that call does not end it early.
            return {false, std::nullopt, false,
                    feedbackWhen(statistics, &StatisticsController::refreshingChanged, metricsReadWait, describe)};
        }
        case Kind::toggleInputMute:
            // A microphone that has gone since the catalogue was built makes this do nothing, and
            // the palette closes in either case. The hold and media actions below behave alike.
            if (MicrophoneMuteController* mic = microphone(model))
                mic->toggleMute();
            return closes;
        case Kind::endMicrophoneHold:
            if (MicrophoneMuteController* mic = microphone(model))
                mic->releaseHold();
            return closes;
        case Kind::media:
            if (MediaControlsController* media = model.media(); media && action.mediaCommand)
                media->requestCommand(*action.mediaCommand);
            return closes;
        case Kind::refreshFans:
        case Kind::automaticFans: {
            FanControlController* fans = model.fans();
            if (!fans)
                return {};
            const QPointer<FanControlController> watched(fans);
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            // Automatic fans are reached by the `stop` operation and a refresh by `status`; both
            // answer with the controller's status text. The callback holds a share of the promise,
            // which so lives on after this case has returned.
            fans->perform(action.kind == Kind::automaticFans ? FanControlController::Operation::stop
                                                             : FanControlController::Operation::status,
                          std::nullopt, false, [promise, watched] {
                              if (!promise->isCanceled())
                                  promise->addResult(watched ? std::optional(watched->status()) : std::nullopt);
                              promise->finish();
                          });
            return {false, std::nullopt, false, promise->future()};
        }
        case Kind::refreshBattery: {
            // The read is started first, so `isRefreshing` below tells whether it is still under
            // way or there is nothing to wait for.
            model.refreshBatteryReading();
            QPointer<BatteryController> battery(model.batteryController());
            const auto describe = [battery]() -> std::optional<QString> {
                // Success is judged by the percentage: a snapshot without one is reported as
                // unavailable.
                const bool known = battery && battery->snapshot() && battery->snapshot()->percentage;
                return known ? QStringLiteral("Battery status refreshed.")
                             : QStringLiteral("Battery data is unavailable. Check that Battery is on and try again.");
            };
            if (!battery || !battery->isRefreshing())
                return {false, describe(), false, std::nullopt};
            // The feedback describes the new reading: it waits for the read to end, at most a few seconds.
            auto promise = std::make_shared<QPromise<std::optional<QString>>>();
            promise->start();
            // Both the signal and the five-second timer call this. The first gives the text, and
            // the second finds the future finished and stops at the test.
            const auto finish = [promise, describe] {
                if (promise->future().isFinished())
                    return;
                promise->addResult(describe());
                promise->finish();
            };
            QObject::connect(battery, &BatteryController::refreshingChanged, battery, finish, Qt::SingleShotConnection);
            QTimer::singleShot(batteryReadWait, battery, finish);
            return {false, std::nullopt, false, promise->future()};
        }
        case Kind::refreshWindows:
            model.refreshVisibleWindows();
            return {false, QStringLiteral("Window inventory refreshed."), false, std::nullopt};
        case Kind::refreshDisplays:
            if (DisplayInventoryController* displays = model.displays())
                displays->refresh();
            show(destinationForModule(TalvornModule::displays), TalvornModule::displays);
            return closes;
        case Kind::stopCameraPreview:
            if (CameraController* camera = model.camera())
                camera->stop(QStringLiteral("Camera stopped."), false);
            return closes;
        case Kind::clearSoftwareDimming:
            if (DisplayInventoryController* displays = model.displays())
                displays->dimming().clearAll(QStringLiteral("All TALVORN software dimming is cleared."));
            return closes;
        case Kind::recognizeImage:
            if (OCRController* ocr = model.ocr())
                ocr->recognize(false);
            show(destinationForModule(TalvornModule::ocr), TalvornModule::ocr);
            return closes;
        // A rescan without a chosen folder still brings up its page, where the folder is chosen.
        case Kind::rescanModelData:
            if (ModelDataController* data = model.modelData(); data && data->selectedFolder()) {
                // A copy of the folder is passed, so the argument stays the same whatever the scan
                // does to the controller's own selection. The two rescans below do likewise.
                const std::optional<SavedFolderReference> folder = data->selectedFolder();
                static_cast<void>(data->scan(std::nullopt, folder, data->selectedKind()));
            }
            show(destinationForModule(TalvornModule::modelData), TalvornModule::modelData);
            return closes;
        case Kind::rescanDuplicates:
            if (DuplicateController* duplicates = model.duplicates(); duplicates && duplicates->selectedFolder()) {
                const std::optional<SavedFolderReference> folder = duplicates->selectedFolder();
                duplicates->scan(std::nullopt, folder);
            }
            show(destinationForModule(TalvornModule::duplicates), TalvornModule::duplicates);
            return closes;
        case Kind::rescanDiskSpace:
            if (DiskSpaceController* disk = model.diskSpace(); disk && disk->selectedFolder()) {
                const std::optional<SavedFolderReference> folder = disk->selectedFolder();
                disk->scan(std::nullopt, folder);
            }
            show(destinationForModule(TalvornModule::diskSpace), TalvornModule::diskSpace);
            return closes;
        case Kind::profiles:
            show(TalvornDestination::profiles, std::nullopt);
            return closes;
        case Kind::startKeepAwake:
        case Kind::endKeepAwake:
        case Kind::toggleManualSession: {
            KeepAwakeController* awake = model.keepAwakeController();
            if (!awake)
                return {};
            if (action.kind == Kind::endKeepAwake)
                awake->endAllSessions();
            else if (action.kind == Kind::startKeepAwake) {
                // The module is tested again because it may have been switched off while the
                // palette was open. No session starts then, and the feedback below is still given.
                if (moduleOn(model, TalvornModule::awake))
                    (void)awake->startSession(KeepAwakeLength::indefinitely());
            } else
                awake->toggleSession();
            return {false, keepAwakeFeedback(*awake, action.kind == Kind::toggleManualSession
                                                          ? QStringLiteral("The manual toggle session has ended.")
                                                          : QStringLiteral("Keep Awake has ended.")),
                    false, std::nullopt};
        }
        case Kind::pauseAwakeRules: {
            KeepAwakeTriggerController* rules = model.keepAwakeTriggers();
            if (!rules)
                return {};
            // Turns the state that the action was made with, not the present one: an action
            // offered while the rules ran has `rulesPaused` false and so calls `setPaused(true)`,
            // even if they were paused meanwhile. The user gets what the palette offered.
            rules->setPaused(!action.rulesPaused);
            QString said = rules->message().value_or(rules->configuration().isPaused
                                                         ? QStringLiteral("Automatic rules paused.")
                                                         : QStringLiteral("Automatic rules resumed. Waiting for the next occurrence."));
            return {false, said, false, std::nullopt};
        }
        case Kind::awakeRules:
            showSection(PageSection::awakeRules);
            return closes;
        case Kind::sleepDiagnostics:
            showSection(PageSection::awakeSleep);
            return closes;
        case Kind::snippet:
            if (action.itemID)
                model.snippetLibrary().requestSnippet(*action.itemID);
            show(destinationForModule(TalvornModule::snippets), TalvornModule::snippets);
            return closes;
        case Kind::folder:
            // A folder that is gone from the saved list (recents are not searched) opens nothing.
            if (FolderFavoritesController* favorites = model.favorites(); favorites && action.itemID) {
                favorites->requestFolder(*action.itemID);
                for (const SavedFolder& folder : favorites->library().folders)
                    if (folder.id == *action.itemID) {
                        favorites->openFolder(folder, FolderOpenAction::open);
                        // The loop ends right after opening, and so does not go on over a list
                        // that the call may have changed.
                        break;
                    }
            }
            return closes;
        case Kind::shelfCollection:
            if (ShelfController* shelf = model.shelf(); shelf && action.itemID)
                shelf->requestCollection(*action.itemID);
            show(destinationForModule(TalvornModule::shelf), TalvornModule::shelf);
            return closes;
        case Kind::openShelfItem:
            if (ShelfController* shelf = model.shelf(); shelf && action.itemID && action.collectionID) {
                shelf->requestCollection(*action.collectionID);
                // The result is dropped and the palette closes, so a failure is not reported from
                // here.
                static_cast<void>(shelf->open(*action.itemID, *action.collectionID));
            }
            return closes;
        case Kind::copyShelfText:
            if (ShelfController* shelf = model.shelf(); shelf && action.itemID && action.collectionID &&
                                                          model.platform().pasteboard) {
                shelf->requestCollection(*action.collectionID);
                static_cast<void>(shelf->copyItems({*action.itemID}, *action.collectionID, *model.platform().pasteboard));
            }
            return closes;
        case Kind::openApp:
            if (AppInventoryController* inventory = model.appInventory())
                if (const InstalledApplication* app = installedApp(*inventory, action.appPath))
                    static_cast<void>(inventory->openApplication(*app));
            return closes;
        case Kind::refreshApps:
            if (AppInventoryController* inventory = model.appInventory())
                inventory->refresh();
            return closes;
        case Kind::settings:
            openSettings();
            return closes;
        case Kind::shortcutSettings:
            // Set before the window opens, so that it comes up on the shortcuts.
            model.setSettingsTab(SettingsTab::shortcuts);
            openSettings();
            return closes;
        case Kind::configuration:
            if (bridge->openWindowAction())
                bridge->openWindowAction()(QStringLiteral("configuration"));
            return closes;
        case Kind::welcome:
            if (bridge->openWindowAction())
                bridge->openWindowAction()(QStringLiteral("welcome"));
            return closes;
        }
        // Reached only by a kind that no case names, which is answered with an empty outcome.
        return {};
    };
    return source;
}

// Creates the palette's panel with `owner` as its parent and shows it when the model asks for it.
// The panel takes functions instead of finished values, so the actions and the window to return to
// are determined when they are called for. `bridge` and the window system are kept as plain
// pointers and must outlive the panel.
QuickActionsPanel* installQuickActionsPanel(AppModel& model, SceneBridge& bridge, QObject* owner) {
    QPointer<AppModel> modelOwner(&model);
    platform::WindowSystem* windows = model.platform().windowSystem.get();
    auto* panel = new QuickActionsPanel(
        QuickActionsPanel::Dependencies{
            [modelOwner, bridge = &bridge] {
                if (!modelOwner)
                    return QuickActionPalette::Source{};
                // The palette starts on the windows as they are now.
                modelOwner->refreshVisibleWindows();
                return quickActionSource(*modelOwner, *bridge);
            },
            {},
            [windows]() -> std::function<void()> {
                // Remembers the window that is active when the panel asks and returns a function
                // that activates that one again. An empty function stands for no window to go back
                // to.
                const auto previous = windows ? windows->activeWindow() : std::nullopt;
                if (!previous)
                    return {};
                return [windows, id = *previous] { (void)windows->activate(id); };
            },
            windows},
        owner);
    QPointer<QuickActionsPanel> shown(panel);
    QObject::connect(&model, &AppModel::commandPalettePresentedChanged, panel, [modelOwner, shown] {
        if (!modelOwner || !shown || !modelOwner->isCommandPalettePresented())
            return;
        // The model's flag serves as a request and is taken back at once. It has to be false again
        // before the next request can count as a change, and a signal from this reset stops at the
        // test above.
        modelOwner->setCommandPalettePresented(false);
        shown->show();
    });
    return panel;
}

} // namespace talvorn
