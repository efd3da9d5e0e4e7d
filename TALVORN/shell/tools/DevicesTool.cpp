/*
 * Builds the registration through which the shell gets the device pages, control tiles, panel
 * details, module contents and quit steps. Building it creates no view: the tables hold functions
 * that take the model when they are called, look up a controller there and, where it can be
 * missing, answer with a message, a blank widget, null or nullopt. Callbacks that outlast such a
 * call mostly hold a QPointer to the model or to one controller and test it again each time they
 * run. The helpers above the registration open the two module windows and link the Camera page to
 * the capture coordinator. At quit, the audio and mixer steps can be stopped and resumed, while
 * the journal's step only ends.
 */
#include "TALVORN/devices/audio/AppVolumeMixer.h"
#include "TALVORN/devices/audio/AudioDeviceController.h"
#include "TALVORN/capture/coordinator/CaptureCoordinator.h"
#include "TALVORN/capture/dictation/DictationController.h"
#include "TALVORN/capture/dictation/DictationPreferences.h"
#include "TALVORN/devices/camera/CameraController.h"
#include "TALVORN/devices/devicepages/AudioDevicesView.h"
#include "TALVORN/devices/devicepages/CameraPage.h"
#include "TALVORN/devices/devicepages/CameraPreviewView.h"
#include "TALVORN/devices/devicepages/DisplaysPage.h"
#include "TALVORN/devices/devicepages/MousePage.h"
#include "TALVORN/devices/devicepages/SoundPage.h"
#include "TALVORN/devices/displays/DisplayInventoryController.h"
#include "TALVORN/devices/input/InputTweaksController.h"
#include "TALVORN/devices/radial/RadialPage.h"
#include "TALVORN/files/favorites/FinderRevealService.h"
#include "TALVORN/power/keepawake/KeepAwakeController.h"
#include "TALVORN/kit/V2Empty.h"
#include "TALVORN/shell/delegate/QuitComponent.h"
#include "TALVORN/shell/model/AppModel.h"
#include "TALVORN/shell/modules/ModuleDetailView.h"
#include "TALVORN/shell/panel/DisplaysDetail.h"
#include "TALVORN/shell/panel/SoundDetail.h"
#include "TALVORN/shell/tiles/DisplaysTile.h"
#include "TALVORN/shell/tiles/MicrophoneTile.h"
#include "TALVORN/shell/tiles/SoundTile.h"
#include "TALVORN/shell/tools/ToolRegistration.h"
#include "TALVORN/vocabulary/TalvornDestination.h"
#include "TALVORN/vocabulary/peerchanges/PeerChangeJournal.h"
#include "platform/Platform.h"
#include "platform/apps/ApplicationIdentity.h"
#include "platform/instances/RunningApplications.h"
#include "platform/power/ContinuousClock.h"
#include "platform/power/Power.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

namespace talvorn {

namespace {

// The desktop's own display settings, by the first settings program found: fixed arguments only.
std::function<void()> displaySettingsOpener() {
    // The order is the preference. With both kcmshell5 and lxqt-config-monitor installed, the loop
    // below stops at kcmshell5 and passes it kcm_kscreen.
    const std::pair<const char*, QStringList> programs[] = {
        {"gnome-control-center", {QStringLiteral("display")}},
        {"kcmshell5", {QStringLiteral("kcm_kscreen")}},
        {"xfce4-display-settings", {}},
        {"lxqt-config-monitor", {}},
    };
    for (const auto& [name, arguments] : programs) {
        // The search runs when the opener is made, not when it is used. The lambda keeps its own
        // copies of the found path and the arguments, because the table above is gone once this
        // function returns.
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            return [program, arguments] {
                // Started detached, so the settings program runs on when TALVORN quits. The
                // arguments go over as a list and pass through no command shell.
                QProcess::startDetached(program, arguments);
            };
    }
    // No program was found. An empty std::function tests as false and throws when called, so the
    // receiver has to test it first.
    return {};
}

// Dereferences the camera controller at once, so the caller has to know that model.camera() is not
// null. The camera entry of the module contents tests it just before calling.
CameraPreviewView* cameraPreviewView(AppModel& model) {
    QPointer<AppModel> owner(&model);
    CameraPreviewView::Dependencies dependencies{*model.camera()};
    // Can run long after this function has returned. Both the model and its reveal service are
    // therefore looked up at each call, and a missing one makes the call do nothing.
    dependencies.reveal = [owner](const QString& path) {
        if (owner && owner->finderReveal())
            owner->finderReveal()->revealPaths({path});
    };
    return new CameraPreviewView(std::move(dependencies));
}

// A module's own window, made once and brought forward.
void showModuleWindow(AppModel& model, TalvornModule module, QPointer<ModuleDetailView>& window) {
    // The reference leads to the caller's static pointer. It is null before the first opening and
    // again after a close, since QPointer clears itself when the window is deleted; a window that
    // is still open is kept with its size and content.
    if (!window) {
        window = new ModuleDetailView(model, module);
        // Without this a closed window would only be hidden. The pointer would stay set, the old
        // view would live on, and the next opening would show it again instead of building a new
        // one.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->resize(760, 900);
        // Gone before the model is: its view holds the camera controller, which goes with the model.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [shown = QPointer<ModuleDetailView>(window)] {
            // The lambda has its own copy of the pointer, not the caller's reference. For a window
            // that was closed earlier the copy is null, and deleting null does nothing.
            delete shown.data();
        });
    }
    // Runs for a new window and for one already open. Showing alone would leave an open window
    // behind others, so it is also raised and asked to become the active one.
    window->show();
    window->raise();
    window->activateWindow();
}

// The Camera module's own window: its preview section. Closing it stops a preview started in it.
void showCameraWindow(AppModel& model) {
    // Static, so that repeated calls find the same window. The pointer does not own it: the window
    // ends by its close or by the quit connection made in showModuleWindow.
    static QPointer<ModuleDetailView> window;
    showModuleWindow(model, TalvornModule::camera, window);
}

// The Audio Devices module's window: every device with its details, the default routes, the
// preferred lists and how routing works.
void showAudioDevicesWindow(AppModel& model) {
    // A separate static from the camera's, so both module windows can be open side by side.
    static QPointer<ModuleDetailView> window;
    showModuleWindow(model, TalvornModule::audioDevices, window);
}

// The Camera page's ways into the capture coordinator's camera bubble.
CameraPage::Dependencies::Capture cameraCaptureLinks(AppModel& model) {
    CameraPage::Dependencies::Capture links;
    QPointer<CaptureCoordinator> capture(model.capture());
    // Without a coordinator the links go back with none of the four calls set, so the page can
    // tell that there is nothing to link to.
    if (!capture)
        return links;
    // Asked anew at each call, because the coordinator can go while the page still holds this
    // function. A coordinator that has gone counts as a bubble that is not shown.
    links.bubbleShown = [capture] { return capture && capture->cameraBubbleShown(); };
    links.toggleBubble = [capture] {
        if (capture)
            capture->toggleCameraBubble();
    };
    // The caller's context object bounds the connection: Qt drops it when the context or the
    // coordinator is destroyed. The callback reports later changes only, so the present state has
    // to be read through bubbleShown.
    links.watchBubble = [capture](QObject* context, std::function<void()> changed) {
        if (capture)
            QObject::connect(capture, &CaptureCoordinator::cameraBubbleShownChanged, context, [changed] { changed(); });
    };
    links.recordScreenWithYou = [capture] {
        if (!capture)
            return;
        // Screen recordings include the bubble from now on (stored only when it changed), then the
        // Capture bar opens for a recording.
        capture->updatePreferences([](CapturePreferences& preferences) { preferences.cameraBubble = true; });
        // Comes after the preference is updated, so the bar opens with the bubble already part of
        // the recording settings.
        capture->showCaptureBar(CaptureMode::video);
    };
    return links;
}

} // namespace

// Only fills tables. The functions in them capture nothing and get the model as an argument, so
// the registration can be made before any controller exists.
ToolRegistration devicesTool() {
    ToolRegistration tool;
    tool.name = QStringLiteral("devices");
    tool.pages = {
        {TalvornDestination::camera,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // The tests run from left to right, so the power object is known to exist before its
             // clock is read. Both the camera and the clock are used without a further test below.
             if (!model.camera() || !model.platform().power || !model.platform().power->clock)
                 return new V2Empty(QStringLiteral("video.slash"),
                                    QStringLiteral("The camera could not be reached on this computer."));
             // A plain pointer to an object the platform keeps. The page's time function uses it
             // without a test, so the page has to be destroyed before the platform's power object.
             platform::ContinuousClock* clock = model.platform().power->clock.get();
             CameraPage::Dependencies dependencies{*model.camera(), *model.settingsStore().defaults(),
                                                   [clock] { return clock->continuousNow(); }};
             QPointer<AppModel> owner(&model);
             dependencies.reveal = [owner](const QString& path) {
                 if (owner && owner->finderReveal())
                     owner->finderReveal()->revealPaths({path});
             };
             // Taken once as a flag while the page is built. A page that already exists does not
             // follow a later change.
             dependencies.safeMode = model.safeMode().has_value();
             dependencies.capture = cameraCaptureLinks(model);
             // The camera is tested again when the button is used, not only when the page was
             // built, since this function can be called much later.
             dependencies.openPreviewWindow = [owner] {
                 if (owner && owner->camera())
                     showCameraWindow(*owner);
             };
             return new CameraPage(std::move(dependencies));
         }},
        {TalvornDestination::sound,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // The controller is passed on by reference below, so a missing one has to be turned
             // away here.
             if (!model.audioDevices())
                 return new V2Empty(QStringLiteral("speaker.wave.2"),
                                    QStringLiteral("TALVORN can't reach the sound server (PulseAudio or PipeWire)."));
             QPointer<AppModel> owner(&model);
             // The members are filled by position, so their order has to follow
             // SoundPage::Dependencies. The audio controller goes in as a reference, the app
             // volume mixer as a pointer that can be null, as its quit step below shows.
             return new SoundPage(SoundPage::Dependencies{*model.audioDevices(), *model.settingsStore().defaults(),
                                                          model.platform().pasteboard.get(), [owner](bool recording) {
                                                              if (owner)
                                                                  owner->setShortcutRecording(recording);
                                                          },
                                                          model.media(), model.appVolume(), [owner] {
                                                              if (owner)
                                                                  showAudioDevicesWindow(*owner);
                                                          }});
         }},
        {TalvornDestination::displays,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // The page takes both by reference, so one missing is enough to show the message
             // instead.
             if (!model.displays() || !model.displayModes())
                 return new V2Empty(
                     QStringLiteral("display"),
                     QStringLiteral("Displays can be read and changed only in an X11 session."));
             // displaySettingsOpener searches for a settings program here, once for each page
             // built. It can hand over an empty function when none is installed.
             DisplaysPage::Dependencies dependencies{*model.displays(), *model.displayModes(),
                                                     model.keepAwakeController(), *model.settingsStore().defaults(),
                                                     displaySettingsOpener(), model.virtualDisplays(),
                                                     model.externalDisplays()};
             dependencies.extraBrightness = model.extraBrightness();
             return new DisplaysPage(std::move(dependencies));
         }},
        {TalvornDestination::radial,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // One constant feeds the four lookups below, so the name, title, symbol and category
             // cannot come from different destinations.
             constexpr TalvornDestination radialPage = TalvornDestination::radial;
             auto* page = new RadialPage(model.radial(), *model.settingsStore().defaults(),
                                         V3PageDestination{destinationName(radialPage), destinationTitle(radialPage),
                                                           destinationSymbol(radialPage), destinationCategory(radialPage)});
             QPointer<AppModel> owner(&model);
             // The hooks are set after construction, so the page's constructor cannot rely on
             // them. Designated initializers have to stay in the order in which the members are
             // declared.
             page->setHooks({.setShortcutRecording =
                                 [owner](bool recording) {
                                     if (owner)
                                         owner->setShortcutRecording(recording);
                                 },
                             .dictationKey = [owner]() -> std::optional<QString> {
                                 // Read at each call, so a changed key or a switched-off dictation
                                 // is seen without building the page again. Switched off, or with
                                 // the model gone, there is no key to name.
                                 if (!owner || !owner->dictation().preferences().enabled)
                                     return std::nullopt;
                                 return dictationKeyName(owner->dictation().preferences().key);
                             }});
             return page;
         }},
        {TalvornDestination::mouse,
         [](AppModel& model, NavigationRouter&) -> QWidget* {
             // This pointer and the next can be null. The two functions that capture them test for
             // it, so the page is built either way.
             platform::RunningApplications* running = model.platform().runningApplications.get();
             platform::ApplicationIdentity* identity = model.platform().applicationIdentity.get();
             constexpr TalvornDestination mousePage = TalvornDestination::mouse;
             MousePage::Dependencies dependencies{
                 model.input(),
                 *model.settingsStore().defaults(),
                 [running] {
                     QList<MousePage::RunningApp> apps;
                     if (!running)
                         return apps;
                     // Leaves out applications that have ended, those without an identifier and
                     // TALVORN itself. An entry with the identifier org.example.editor and no name
                     // is listed under org.example.editor. Two entries with the same identifier
                     // both stay in the list.
                     for (const platform::RunningApplication& app : running->all())
                         if (!app.terminated && !app.identifier.isEmpty()
                             && app.identifier != platform::talvornApplicationIdentifier())
                             apps.append({app.identifier, app.name.isEmpty() ? app.identifier : app.name});
                     return apps;
                 },
                 [identity](const QString& id) {
                     // Falls back to the identifier when there is no lookup service, no name or an
                     // empty name: org.example.editor then comes back as org.example.editor, so a
                     // row has a text to show.
                     const auto name = identity ? identity->applicationName(id) : std::nullopt;
                     return name && !name->isEmpty() ? *name : id;
                 },
                 &model.mouse(),
                 V3PageDestination{destinationName(mousePage), destinationTitle(mousePage), destinationSymbol(mousePage),
                                   destinationCategory(mousePage)}};
             return new MousePage(std::move(dependencies));
         }},
    };
    tool.tiles = {
        {ControlTile::displays,
         [](AppModel& model, bool) -> QWidget* {
             // The tile is made even without displays and then gets null. Otherwise it points into
             // the display controller, which has to outlive it.
             return new DisplaysTile(model.displays() ? &model.displays()->dimming() : nullptr);
         }},
        {ControlTile::microphone,
         [](AppModel& model, bool compact) -> QWidget* { return new MicrophoneTile(model.audioDevices(), compact); }},
        {ControlTile::sound,
         [](AppModel& model, bool compact) -> QWidget* { return new SoundTile(model.audioDevices(), compact); }},
    };
    // Keyed by a list of tiles, so that several can share one detail: the microphone and sound
    // tiles both lead to SoundDetail. Unlike the pages, a detail without its controller is null
    // and not a message.
    tool.panelDetails = {
        {{ControlTile::displays},
         [](AppModel& model, const PanelDetailView::OpenPage&) -> QWidget* {
             if (!model.displays())
                 return nullptr;
             // Both arguments come from the same controller, so the detail and the dimming it
             // drives belong to the same displays.
             return new DisplaysDetail(*model.displays(), model.displays()->dimming());
         }},
        {{ControlTile::microphone, ControlTile::sound},
         [](AppModel& model, const PanelDetailView::OpenPage&) -> QWidget* {
             if (!model.audioDevices())
                 return nullptr;
             return new SoundDetail(*model.audioDevices(), model.media());
         }},
    };
    tool.moduleContents = {
        {TalvornModule::audioDevices,
         [](AppModel& model) -> QWidget* {
             if (!model.audioDevices())
                 return new V2Empty(QStringLiteral("speaker.wave.2"),
                                    QStringLiteral("TALVORN can't reach the sound server (PulseAudio or PipeWire)."));
             QPointer<AppModel> owner(&model);
             // The module's window scrolls its content itself.
             return new AudioDevicesView(AudioDevicesView::Dependencies{
                 *model.audioDevices(), model.media(), model.platform().pasteboard.get(), [owner](bool recording) {
                     if (owner)
                         owner->setShortcutRecording(recording);
                 }});
         }},
        {TalvornModule::camera,
         [](AppModel& model) -> QWidget* {
             // A blank widget and not null, so the caller has content to place. The test also
             // keeps cameraPreviewView from dereferencing a missing camera.
             if (!model.camera())
                 return new QWidget;
             return cameraPreviewView(model);
         }},
    };
    // A step looks for its controller when it is called and gives nullopt when there is none,
    // which leaves the quit nothing to stop or wait for on its behalf.
    tool.quitSteps = {
        // A microphone hold is put back before the program goes; the device watch ends at once.
        {QuitSlot::audioDevices, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.audioDevices())
                 return std::nullopt;
             QuitComponent component;
             // The component can outlast the controller, so the functions below share this tracked
             // pointer and test it each time they run.
             QPointer<AudioDeviceController> audio(model.audioDevices());
             component.owner = audio.data();
             component.stopNow = [audio] {
                 if (audio)
                     audio->prepareForQuit();
             };
             // A controller that has gone reports no pending work, so it gives no reason to wait.
             component.hasPendingWork = [audio] { return audio && audio->hasPendingWork(); };
             // The callback has to be called on both paths. With the controller gone nobody else
             // would do it, so it is called here at once; otherwise the controller gets it and
             // calls it when finished.
             component.finishForQuit = [audio](const QuitComponent::Done& done) {
                 if (!audio)
                     return done();
                 audio->finishForQuit(done);
             };
             // The counterpart of stopNow: what prepareForQuit stopped is taken up again when the
             // user stays.
             component.restoreAfterCancelledQuit = [audio] {
                 if (audio)
                     audio->resumeAfterQuitCancelled();
             };
             component.findings = [audio] {
                 std::vector<QuitFinding> findings;
                 // Tested from the outside in, since the controller, its microphone part and the
                 // issue can each be absent. The list holds one finding or none, as things stand
                 // when it is asked for.
                 if (audio && audio->microphone() && audio->microphone()->restoreIssue())
                     findings.push_back({QuitFinding::Concern::microphoneState, *audio->microphone()->restoreIssue()});
                 return findings;
             };
             return component;
         }},
        // The mixer lets go of every application's volume before the program goes, writing nothing: the
        // journal's step below puts each one back. A cancelled quit puts the levels in place again.
        {QuitSlot::appVolume, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.appVolume())
                 return std::nullopt;
             QuitComponent component;
             QPointer<AppVolumeMixer> mixer(model.appVolume());
             component.owner = mixer.data();
             // Has to be paired with restoreAfterCancelledQuit below. Without that call, a
             // cancelled quit would leave the mixer in the state prepareForQuit put it in.
             component.stopNow = [mixer] {
                 if (mixer)
                     mixer->prepareForQuit();
             };
             component.hasPendingWork = [mixer] { return mixer && mixer->hasPendingWork(); };
             // As with the audio step, a mixer that has gone must not swallow the callback, so it
             // is called directly.
             component.finishForQuit = [mixer](const QuitComponent::Done& done) {
                 if (!mixer)
                     return done();
                 mixer->finishForQuit(done);
             };
             component.restoreAfterCancelledQuit = [mixer] {
                 if (mixer)
                     mixer->resumeAfterQuitCancelled();
             };
             return component;
         }},
        // What the tools changed in the sound server, the displays and the keymap is put back once the
        // user agreed to quit; what a peer that is away then cannot take is put back at the next start.
        {QuitSlot::peerChanges, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.peerChanges())
                 return std::nullopt;
             QuitComponent component;
             QPointer<PeerChangeJournal> journal(model.peerChanges());
             component.owner = journal.data();
             component.hasPendingWork = [journal] { return journal && journal->hasPendingWork(); };
             // Set as endForQuit and not as finishForQuit, which the two steps above use. This
             // component has no stopNow and no way back after a cancelled quit, so its work must
             // not begin while the quit can still be called off.
             component.endForQuit = [journal](const QuitComponent::Done& done) {
                 if (!journal)
                     return done();
                 journal->finishForQuit(done);
             };
             return component;
         }},
        // A running preview is stopped at once, and an export that is writing is awaited.
        {QuitSlot::camera, [](AppModel& model) -> std::optional<QuitComponent> {
             if (!model.camera())
                 return std::nullopt;
             // The model puts this component together itself; the test above only keeps the step
             // away when there is no camera.
             return model.cameraQuitComponent();
         }},
    };
    return tool;
}

} // namespace talvorn
