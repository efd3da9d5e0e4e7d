/*
 * Builds the widget for each island tab from the application's controllers. islandTabPages returns
 * a factory that chooses a builder by tab; the Now and Clipboard builders turn controller state
 * into plain view data, give the view its actions and connect controller signals to a refresh.
 * Lambdas that reach the model keep a guarded pointer and look the controller up when they run, so
 * they follow modules being switched and do nothing once the model is gone. The signal connections
 * have the page as context and end with it.
 */
#include "TALVORN/shell/model/IslandTabPages.h"

#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/ocr/OCRController.h"
#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/clipboard/sheets/ClipboardPictureLoader.h"
#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/devices/audio/MicrophoneMuteController.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/media/MediaCommand.h"
#include "TALVORN/devices/media/MediaControlsController.h"
#include "TALVORN/devices/media/NowPlayingViewer.h"
#include "TALVORN/island/views/IslandCalendarTab.h"
#include "TALVORN/island/views/IslandClipboardTab.h"
#include "TALVORN/island/views/IslandMirrorTab.h"
#include "TALVORN/island/views/IslandNowTab.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/power/keepawake/KeepAwakeRemaining.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/model/IslandMediaFeed.h"
#include "TALVORN/shell/model/IslandShelfPage.h"
#include "TALVORN/statistics/core/StatisticsController.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFuture>
#include <QPointer>
#include <QUuid>
#include <cmath>
#include <limits>

namespace talvorn {

namespace {

// A module without a known state counts as off.
bool moduleOn(const AppModel& model, TalvornModule module) {
    const std::optional<ModuleState> state = model.moduleState(module);
    return state && state->isEnabled;
}

// The media controls while the audio devices are on.
MediaControlsController* mediaOf(const AppModel& model) {
    return moduleOn(model, TalvornModule::audioDevices) ? model.media() : nullptr;
}

// Play/pause leaves the switch for the last return, which also covers a value outside the enum.
// With no default case, the compiler can warn when a new command is left out.
MediaCommand mediaCommandOf(IslandMediaCommand command) {
    switch (command) {
    case IslandMediaCommand::previous:
        return MediaCommand::previous;
    case IslandMediaCommand::playPause:
        break;
    case IslandMediaCommand::next:
        return MediaCommand::next;
    }
    return MediaCommand::playPause;
}

// Gives nullptr while the audio devices module is off, even if the controller exists, so both the
// mute state and the toggle go away with the module.
MicrophoneMuteController* microphoneOf(const AppModel& model) {
    if (!model.audioDevices() || !moduleOn(model, TalvornModule::audioDevices))
        return nullptr;
    return model.audioDevices()->microphone();
}

// Collects the Now tab's readings afresh on each call. Each source is optional: where a controller
// or a reading is missing, the field keeps the default that IslandStatus gives it.
IslandStatus statusOf(const AppModel& model) {
    IslandStatus status;
    if (KeepAwakeController* awake = model.keepAwakeController()) {
        status.awake.enabled = awake->isEnabled() && moduleOn(model, TalvornModule::awake);
        status.awake.sessions = int(awake->sessions().size());
        status.awake.canStartSession = awake->canStartSession();
        // A session without an end goes in as nullopt instead of being left out, so the text is
        // worked out from as many entries as there are sessions.
        QList<std::optional<QDateTime>> ends;
        for (const KeepAwakeSession& session : awake->sessions())
            ends.push_back(session.endsAt);
        status.awake.remaining = keepAwakeRemainingText(ends, QDateTime::currentDateTime());
    }
    if (MicrophoneMuteController* microphone = microphoneOf(model)) {
        if (microphone->state())
            status.microphone.muted = microphone->state()->muted;
        status.microphone.canToggleMute = microphone->canToggleMute();
    }
    StatisticsController* statistics = model.statistics();
    if (statistics && statistics->isEnabled() && statistics->snapshot()) {
        const StatisticsSnapshot& snapshot = *statistics->snapshot();
        // The load shown is user and system time together; a snapshot without a CPU reading leaves
        // the default in place.
        if (snapshot.cpu)
            status.cpu = snapshot.cpu->user + snapshot.cpu->system;
        if (snapshot.memory) {
            // A sample that knows no memory size has no share to show: the meter says so.
            const double physical = double(snapshot.memory->physical);
            // The share is a fraction: 6 GiB used of 8 GiB gives 0.75. Both sizes are turned into
            // doubles first, since an integer division would give 0 here.
            status.memory = physical > 0 ? double(snapshot.memory->used()) / physical
                                         : std::numeric_limits<double>::quiet_NaN();
        }
    }
    return status;
}

// Turns a history entry into what a chip shows, by asking the payload for each kind in turn. A
// picture is marked only by its kind; the tab fetches the image later by id through loadThumbnail.
// Of files only the count is carried.
IslandClip clipOf(const ClipboardEntry& entry) {
    IslandClip clip;
    clip.id = entry.id;
    clip.title = entry.displayTitle();
    if (const QString* text = entry.payload.asText()) {
        clip.kind = IslandClip::Kind::text;
        clip.text = *text;
    } else if (const QUrl* link = entry.payload.asLink()) {
        clip.kind = IslandClip::Kind::link;
        clip.link = *link;
    } else if (entry.payload.asImage()) {
        clip.kind = IslandClip::Kind::image;
    } else if (const ClipboardPayload::Files* files = entry.payload.asFiles()) {
        clip.kind = IslandClip::Kind::files;
        clip.files = int(files->size());
    }
    // An empty application name is treated like a missing one.
    if (entry.context && !entry.context->frontmostName.isEmpty())
        clip.application = entry.context->frontmostName;
    // The entry's date becomes Unix seconds and then whole milliseconds, so 1700000000.25 s gives
    // 1700000000250. Rounding matters because the product may fall just short: 289.9999 becomes
    // 290, where a plain cast would give 289.
    clip.createdAt = QDateTime::fromMSecsSinceEpoch(qint64(std::llround(ClipboardDate::toUnix(entry.createdAt) * 1000)));
    return clip;
}

IslandClipboardTab::State clipboardStateOf(const AppModel& model) {
    IslandClipboardTab::State state;
    const ClipboardController* clipboard = model.clipboard();
    // Three things must agree: the controller exists, its own switch is on and the module is on.
    // Otherwise the state goes back before the library is read, so the tab gets no clips from a
    // clipboard that is off.
    state.enabled = clipboard && clipboard->isEnabled() && moduleOn(model, TalvornModule::clipboard);
    if (!state.enabled)
        return state;
    QList<IslandClip> clips;
    for (const ClipboardEntry& entry : clipboard->library().entries)
        clips.push_back(clipOf(entry));
    // Only the shown ones are kept: the tab looks at no more.
    state.clips = IslandClipboardTab::shown(clips);
    return state;
}

// Puts the Now tab together in three steps: sources it reads from, actions it calls, and signals
// that make it read again. The first two are moved into the page, so they must be complete before
// it is made.
QWidget* nowPage(AppModel& model, const IslandTabActions& island,
                 const std::function<void(TalvornDestination)>& openMainWindow) {
    QPointer<AppModel> app(&model);
    // One token for this page, used both to add and to remove its live viewer, so the statistics
    // can match the two calls.
    const auto token = QUuid::createUuid();
    IslandNowTab::Sources sources;
    sources.status = [app] { return app ? statusOf(*app) : IslandStatus{}; };
    sources.textBusy = [app] { return app && app->ocr() && app->ocr()->isBusy(); };
    // The media card is there whenever the media controls are; it says so while nothing plays.
    if (model.media())
        sources.nowPlaying = [app] { return app && mediaOf(*app) ? islandNowPlayingOf(mediaOf(*app)->state()) : std::nullopt; };
    sources.showing = [app, token](bool showing) {
        StatisticsController* statistics = app ? app->statistics() : nullptr;
        if (!statistics)
            return;
        // The meters are sampled live while the tab is on screen.
        if (showing)
            statistics->addLiveViewer(token);
        else
            statistics->removeLiveViewer(token);
    };
    IslandNowTab::Actions actions;
    actions.status.setKeepAwake = [app](bool on) {
        KeepAwakeController* awake = app ? app->keepAwakeController() : nullptr;
        if (!awake)
            return;
        // Switching on starts one session without an end, while switching off ends them all, timed
        // ones included. The result of starting is dropped because the page reads the real state
        // again when the controller reports a change.
        if (on)
            (void)awake->startSession(KeepAwakeLength::indefinitely());
        else
            awake->endAllSessions();
    };
    // Goes through mediaOf, so a button pressed after the audio devices were switched off sends
    // nothing.
    actions.media = [app](IslandMediaCommand command) {
        if (MediaControlsController* media = app ? mediaOf(*app) : nullptr)
            media->requestCommand(mediaCommandOf(command));
    };
    actions.status.toggleMute = [app] {
        if (MicrophoneMuteController* microphone = app ? microphoneOf(*app) : nullptr)
            microphone->toggleMute();
    };
    // Each quick button but Shelf closes the island first, so what it brings up is not under it.
    const auto capture = [app, close = island.close](std::function<void(CaptureCoordinator&)> work) {
        // The action runs long after this function has returned, so it owns copies of close and
        // work. The model is tested only after close has run, in case closing the island changed
        // what is there.
        return [app, close, work] {
            if (close)
                close();
            if (app && app->capture())
                work(*app->capture());
        };
    };
    actions.quick.screenshot = capture([](CaptureCoordinator& c) { c.showCaptureBar(CaptureMode::screenshot); });
    actions.quick.record = capture([](CaptureCoordinator& c) { c.showCaptureBar(CaptureMode::video); });
    actions.quick.copyText = capture([](CaptureCoordinator& c) { c.beginCapture(CaptureMode::text, CaptureTarget::area); });
    actions.quick.shelf = [setTab = island.setTab] {
        if (setTab)
            setTab(IslandTab::shelf);
    };
    actions.quick.windows = [close = island.close, openMainWindow] {
        if (close)
            close();
        if (openMainWindow)
            openMainWindow(TalvornDestination::windows);
    };
    auto* page = new IslandNowTab(std::move(sources), std::move(actions));
    const auto refresh = [page] { page->refresh(); };
    if (KeepAwakeController* awake = model.keepAwakeController())
        QObject::connect(awake, &KeepAwakeController::changed, page, refresh);
    if (StatisticsController* statistics = model.statistics())
        QObject::connect(statistics, &StatisticsController::snapshotChanged, page, refresh);
    if (OCRController* ocr = model.ocr())
        QObject::connect(ocr, &OCRController::changed, page, refresh);
    if (MicrophoneMuteController* microphone = microphoneOf(model))
        QObject::connect(microphone, &MicrophoneMuteController::changed, page, refresh);
    // Taken straight from the model and not through mediaOf, so the page is connected even if the
    // module is off now and comes on while the page is shown.
    if (MediaControlsController* media = model.media()) {
        // The music is read while the tab is on screen.
        new NowPlayingViewer(*page, *media);
        QObject::connect(media, &MediaControlsController::stateChanged, page, refresh);
    }
    // Several readings depend on moduleOn, and a module can be switched without its controller's
    // own signal, so this one is needed as well.
    QObject::connect(&model, &AppModel::moduleStatesChanged, page, refresh);
    return page;
}

// Builds the Clipboard tab. Unlike the Now tab, which pulls its readings through sources, this one
// is handed a complete state on each refresh.
QWidget* clipboardPage(AppModel& model, const IslandTabActions& island,
                       const std::function<void(TalvornDestination)>& openMainWindow) {
    QPointer<AppModel> app(&model);
    IslandClipboardTab::Actions actions;
    // Answers whether the copy was made: false without a clipboard or when copyEntries gives back
    // nullptr. The revision is read at the time of the call, so it belongs to the library as it is
    // now and not to the one the chip was drawn from.
    actions.copy = [app](const QUuid& id) {
        ClipboardController* clipboard = app ? app->clipboard() : nullptr;
        if (!clipboard)
            return false;
        return clipboard->copyEntries({id}, ClipboardCopyFormat::original, QStringLiteral("\n"), clipboard->revision(),
                                      false) != nullptr;
    };
    actions.turnOn = [app] {
        if (app)
            app->setModuleEnabled(TalvornModule::clipboard, true);
    };
    actions.openClipboard = [close = island.close, openMainWindow] {
        if (close)
            close();
        if (openMainWindow)
            openMainWindow(TalvornDestination::clipboard);
    };
    // Finds the entry again by id, since a clip carries no picture and the history may have
    // changed since. done is called only with a loaded picture: an entry that has gone, one that
    // is no image and a failed load all end without a call, so the caller must not wait for it.
    actions.loadThumbnail = [app](const QUuid& id, std::function<void(const QImage&)> done) {
        const ClipboardController* clipboard = app ? app->clipboard() : nullptr;
        if (!clipboard)
            return;
        for (const ClipboardEntry& entry : clipboard->library().entries) {
            const ClipboardImage* image = entry.id == id ? entry.payload.asImage() : nullptr;
            if (!image)
                continue;
            // Continued on the application, not the chip: the chip may go before the picture comes.
            thenQueued(ClipboardPictureLoader::loadThumbnail(*image), qApp, [done](const std::optional<QImage>& thumbnail) {
                if (thumbnail)
                    done(*thumbnail);
            });
            // The loading goes on by itself from here; the first matching image ends the search.
            return;
        }
    };
    auto* page = new IslandClipboardTab(std::move(actions));
    // Once the model is gone the page keeps the last state it was given.
    const auto refresh = [page, app] {
        if (app)
            page->setState(clipboardStateOf(*app));
    };
    // The page starts with the present state, as the signals below report only later changes.
    refresh();
    if (ClipboardController* clipboard = model.clipboard()) {
        // clipboardStateOf rests on the library, the controller's own switch and the module state,
        // and each of them has its own signal here.
        QObject::connect(clipboard, &ClipboardController::libraryChanged, page, refresh);
        QObject::connect(clipboard, &ClipboardController::isEnabledChanged, page, refresh);
    }
    QObject::connect(&model, &AppModel::moduleStatesChanged, page, refresh);
    return page;
}

// Without a calendar source there is no page. The source comes with the island's actions and not
// from the model, which is why this builder takes no AppModel.
QWidget* calendarPage(const IslandTabActions& island) {
    if (!island.calendar)
        return nullptr;
    IslandCalendarTab::Actions actions;
    // The feed hands over only https links of video-call services.
    actions.openLink = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    actions.close = island.close;
    auto* page = new IslandCalendarTab(std::move(actions));
    page->follow(*island.calendar);
    return page;
}

// A missing camera controller gives no page, but a module that is switched off still does: the
// callback lets the tab turn it on.
QWidget* mirrorPage(AppModel& model) {
    CameraController* camera = model.camera();
    if (!camera)
        return nullptr;
    QPointer<AppModel> app(&model);
    return new IslandMirrorTab(*camera, [app] {
        if (app)
            app->setModuleEnabled(TalvornModule::camera, true);
    });
}

} // namespace

// The factory keeps its own copy of openMainWindow and a guarded model pointer, because it is
// called later and perhaps after the model has gone. Callers must accept nullptr, which also comes
// for a calendar without a source and a mirror without a camera controller.
std::function<QWidget*(IslandTab, const IslandTabActions&)>
islandTabPages(AppModel& model, std::function<void(TalvornDestination)> openMainWindow) {
    QPointer<AppModel> app(&model);
    return [app, openMainWindow = std::move(openMainWindow)](IslandTab tab, const IslandTabActions& island) -> QWidget* {
        if (!app)
            return nullptr;
        switch (tab) {
        case IslandTab::now:
            return nowPage(*app, island, openMainWindow);
        case IslandTab::clipboard:
            return clipboardPage(*app, island, openMainWindow);
        case IslandTab::shelf:
            return islandShelfPage(*app, island, openMainWindow);
        case IslandTab::calendar:
            return calendarPage(island);
        case IslandTab::mirror:
            return mirrorPage(*app);
        }
        // Reached only by a value outside the enum, as each tab above returns its own page.
        return nullptr;
    };
}

} // namespace talvorn
