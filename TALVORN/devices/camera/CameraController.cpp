/*
 * Moves the preview through idle, starting, previewing and stopping, while the camera, rendering
 * and file work runs behind futures whose continuations come back through thenQueued. Starts,
 * checks, activity reads and snapshot content each have a current QUuid; a continuation that finds
 * its id replaced drops its result. The usual path is refresh, startPreview for a registered view,
 * frames through drain and handle, then takeSnapshot, chooseDestination and exportSnapshot.
 * `m_saving` admits one render or file operation at a time, and the phase returns to idle from
 * stopping once the engine has answered the stop.
 */
#include "TALVORN/devices/camera/CameraController.h"

#include "TALVORN/devices/camera/CameraCapturing.h"
#include "TALVORN/devices/camera/CameraEventStream.h"
#include "TALVORN/devices/camera/CameraSnapshotRenderer.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/output/ScreenshotExporting.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPointer>

#include <array>
#include <utility>

namespace talvorn {

namespace {

using namespace std::chrono_literals;

// Read in both directions, by phaseTitle and phaseFromTitle, so the titles must stay distinct. The
// reverse lookup is exact, including case.
constexpr std::array<std::pair<CameraController::Phase, const char*>, 4> phaseTitles{{
    {CameraController::Phase::idle, "Stopped"},
    {CameraController::Phase::starting, "Starting"},
    {CameraController::Phase::previewing, "Live Preview"},
    {CameraController::Phase::stopping, "Stopping"},
}};

const QString stoppingText = QStringLiteral("Stopping camera and releasing its input…");
const QString liveText = QStringLiteral("Live camera preview. No audio or video is being recorded.");

// Whatever an engine promised, the list a check publishes: at most 32 valid cameras, ids unique.
bool acceptableList(const std::vector<CameraDevice>& devices) {
    // An empty list is acceptable here; refresh publishes it with a message of its own.
    if (devices.size() > size_t(CameraController::cameraLimit))
        return false;
    QSet<QString> ids;
    for (const CameraDevice& device : devices) {
        if (!device.isValid() || ids.contains(device.id))
            return false;
        ids.insert(device.id);
    }
    return true;
}

} // namespace

QString CameraController::phaseTitle(Phase phase) {
    for (const auto& [value, title] : phaseTitles)
        if (value == phase)
            return QString::fromUtf8(title);
    return {};
}

std::optional<CameraController::Phase> CameraController::phaseFromTitle(const QString& title) {
    for (const auto& [value, text] : phaseTitles)
        if (title == QString::fromUtf8(text))
            return value;
    return std::nullopt;
}

CameraController::CameraController(Dependencies dependencies, QObject* parent)
    : CameraPreviewing(parent), m_deps(std::move(dependencies)) {
    // The watchdog needs no wake-up across a suspend: going to sleep stops the preview first.
    m_watchdog.setInterval(watchdogPeriod);
    m_watchdog.setTimerType(Qt::PreciseTimer);
    connect(&m_watchdog, &QTimer::timeout, this, &CameraController::checkFrameFlow);
}

CameraController::~CameraController() {
    // A start still queued or opening sees the flag at its next cancellation check. Continuations
    // hold the controller through a QPointer, so those that arrive later find null and leave its
    // members alone.
    if (m_startCancelled)
        m_startCancelled->store(true);
    if (m_stream)
        m_stream->cancel();
    // The engine outlives this call on its own thread, so the camera is released all the same.
    (void)m_deps.capture->stop();
}

void CameraController::changed() {
    emit stateChanged();
}

// Tells the owner first, then releases quit waiters. Every path that returns the phase to idle or
// clears `m_saving` has to come through here, or callbacks given to awaitPendingStop would stay
// queued.
void CameraController::notifyRuntime() {
    if (onStateChanged)
        onStateChanged();
    settleWaiters();
}

// An id missing from the list is accepted, but selectedDevice then finds nothing and the preview
// cannot start. A running session keeps its camera when the selection changes.
void CameraController::setSelectedID(std::optional<QString> id) {
    if (m_selectedID == id)
        return;
    m_selectedID = std::move(id);
    changed();
}

void CameraController::setMirrored(bool mirrored) {
    if (m_mirrored == mirrored)
        return;
    m_mirrored = mirrored;
    changed();
    // The held frame is the same, but it has to be drawn again the other way round. A snapshot
    // already rendering keeps the value it was started with.
    emit frameChanged();
}

void CameraController::setOutputName(const QString& name) {
    if (m_outputName == name)
        return;
    m_outputName = name;
    changed();
}

void CameraController::addView(const QUuid& view) {
    // Registration is what entitles a view to start the preview: startPreview refuses an owner
    // that is not in this set.
    m_views.insert(view);
    // A view coming on screen shows whether another application took a camera meanwhile.
    if (m_enabled && !m_terminating && !m_devices.empty())
        readActivity();
}

void CameraController::readActivity() {
    const QUuid revision = QUuid::createUuid();
    // The newest read wins: an earlier one that finishes late no longer matches. An unchanged
    // result emits no signal.
    m_activityRevision = revision;
    QPointer<CameraController> self(this);
    thenQueued(m_deps.capture->activity(), qApp, [self, revision](const CameraActivity& read) {
        if (!self || !self->m_enabled || self->m_activityRevision != revision || self->m_activity == read)
            return;
        self->m_activity = read;
        self->changed();
    });
}

void CameraController::removeView(const QUuid& view) {
    // This only forgets the view; a preview that it owns is stopped through viewClosed.
    m_views.remove(view);
}

void CameraController::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (enabled) {
        // The old message and failure are cleared only when idle, so switching back on during a
        // teardown leaves the stopping text in place.
        if (m_phase == Phase::idle) {
            m_message.reset();
            m_failed = false;
        }
    } else {
        // The replaced id makes a running check drop its result. Its continuations then return
        // before they clear `m_checking`, so that has to happen here, or refresh would stay
        // blocked.
        m_checkRevision = QUuid::createUuid();
        m_checking = false;
        stop(QStringLiteral("Camera Preview is off."), false);
        // A render or destination choice still under way sees a different revision and discards
        // its result, though it still clears `m_saving` when it finishes.
        m_contentRevision = QUuid::createUuid();
        m_snapshot.reset();
        m_destination.reset();
        m_output.reset();
        m_devices.clear();
        m_activityRevision = QUuid::createUuid();
        m_activity = {};
        m_selectedID.reset();
        m_permission = CameraAccess::unchecked;
        m_mirrored = true;
    }
    changed();
    notifyRuntime();
}

ModuleRuntimeState CameraController::runtimeState() const {
    // The order of tests decides what shows. Switching off during a preview reads active until the
    // camera is released, and disabled after that; a failure outranks a missing permission.
    if (m_phase != Phase::idle || m_saving)
        return ModuleRuntimeState::active;
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_failed || m_cleanupIssue)
        return ModuleRuntimeState::failed;
    if (m_permission == CameraAccess::denied || m_permission == CameraAccess::restricted)
        return ModuleRuntimeState::blocked;
    return ModuleRuntimeState::ready;
}

// Returns whether a check was begun, not how it went. The check runs in two steps, access and then
// devices, and `m_checking` holds off another one and any start until it settles.
bool CameraController::refresh(bool requestingAccess) {
    if (!m_enabled || m_terminating || m_phase != Phase::idle || m_checking)
        return false;
    m_checking = true;
    const QUuid revision = QUuid::createUuid();
    m_checkRevision = revision;
    QPointer<CameraController> self(this);
    std::shared_ptr<CameraCapturing> capture = m_deps.capture;
    QFuture<CameraAccess> access = requestingAccess ? capture->requestAccess() : capture->currentAccess();
    const auto fail = [self, revision](const CameraError& error) {
        if (!self || self->m_checkRevision != revision)
            return;
        // A cancellation shows its message without marking the module as failed. The permission,
        // devices and selection of the previous check stay as they were.
        self->m_failed = !error.isCancellation();
        self->m_message = error.message;
        self->m_checking = false;
        self->changed();
        self->notifyRuntime();
    };
    thenQueued(access, qApp, [self, revision, capture, fail](CameraAccess read) {
        if (!self || self->m_checkRevision != revision)
            return;
        // Devices are listed whatever the access answer was. Both results are published together
        // below, so views do not see a new permission beside an old list.
        thenQueued(
            capture->devices(), qApp, [self, revision, read, fail](const CameraDevicesOutcome& listed) {
                if (!self || !self->m_enabled || self->m_checkRevision != revision)
                    return;
                if (!listed)
                    return fail(listed.error());
                if (!acceptableList(*listed))
                    return fail(CameraError::make(CameraError::Kind::unavailable));
                CameraController& c = *self;
                c.m_permission = read;
                c.m_devices = *listed;
                // The selection survives if its id is still listed and otherwise falls to the
                // first camera: with b selected and a new list of a and c, a becomes selected.
                const bool kept = c.m_selectedID &&
                                  std::any_of(c.m_devices.begin(), c.m_devices.end(),
                                              [&](const CameraDevice& d) { return d.id == *c.m_selectedID; });
                if (!kept)
                    c.m_selectedID =
                        c.m_devices.empty() ? std::nullopt : std::optional<QString>(c.m_devices.front().id);
                c.m_failed = false;
                // Having no cameras outranks a missing permission in the message, since granting
                // access alone would not give the user anything to start.
                if (c.m_devices.empty())
                    c.m_message =
                        QStringLiteral("No available cameras were reported. Connect a camera and refresh.");
                else if (read == CameraAccess::granted)
                    c.m_message = QStringLiteral(
                        "Cameras refreshed. Choose a device and start its preview when ready.");
                else
                    c.m_message = CameraError::make(CameraError::Kind::permission).message;
                c.m_checking = false;
                c.changed();
                c.notifyRuntime();
                // Asked after the list is published, because the reading describes the cameras
                // beside it and is not needed to finish the check.
                c.readActivity();
            });
    });
    changed();
    notifyRuntime();
    return true;
}

std::optional<CameraDevice> CameraController::selectedDevice() const {
    if (!m_selectedID)
        return std::nullopt;
    for (const CameraDevice& device : m_devices)
        if (device.id == *m_selectedID)
            return device;
    return std::nullopt;
}

bool CameraController::canStartPreview() const {
    return m_enabled && !m_terminating && m_phase == Phase::idle && !m_checking && !m_saving
        && m_permission == CameraAccess::granted && selectedDevice().has_value();
}

bool CameraController::startPreview(const QUuid& owner) {
    const std::optional<CameraDevice> camera = selectedDevice();
    if (!canStartPreview() || !m_views.contains(owner) || !camera)
        return false;
    const QUuid generation = QUuid::createUuid();
    // Identifies this attempt. stop() replaces it, which is how results and frames of an abandoned
    // attempt are told from current ones.
    m_generation = generation;
    m_owner = owner;
    m_phase = Phase::starting;
    m_failed = false;
    m_frame.reset();
    m_message = QStringLiteral("Starting %1…").arg(camera->name);
    // Turned on before the engine is asked, so a session going inactive or the application being
    // hidden during the start also stops it.
    observeSession();
    // Written here and read on the engine's thread, hence atomic; shared, so it remains valid if
    // the controller is destroyed first.
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_startCancelled = cancelled;
    m_starting = true;
    changed();
    emit frameChanged();
    notifyRuntime();
    QPointer<CameraController> self(this);
    // Held by the continuation so the engine can still be told to stop when the controller is
    // already gone.
    std::shared_ptr<CameraCapturing> capture = m_deps.capture;
    thenQueued(capture->start(*camera, [cancelled] { return cancelled->load(); }), qApp,
               [self, capture, generation, cancelled, camera = *camera](const CameraStartOutcome& started) {
                   if (!started) {
                       // The engine may hold a half-built session: it lets go before the failure shows.
                       const CameraError error = started.error();
                       thenQueued(capture->stop(), qApp, [self, error, generation] {
                           if (self)
                               self->startFailed(error, generation);
                       });
                       return;
                   }
                   // The start succeeded after it was given up, through a stop, a switch-off or
                   // destruction. The session is live with nobody to listen, so it is released
                   // here.
                   if (!self || self->m_generation != generation || !self->m_enabled || cancelled->load()) {
                       started.value()->cancel();
                       (void)capture->stop();
                       return;
                   }
                   self->startStream(started.value(), generation, camera);
               });
    return true;
}

void CameraController::startFailed(const CameraError& error, const QUuid& generation) {
    // If stop() came in between, the generation differs, and its own continuation brings the phase
    // back to idle with its own message.
    if (m_generation != generation)
        return;
    m_phase = Phase::idle;
    m_owner.reset();
    m_starting = false;
    m_startCancelled.reset();
    dropObservations();
    m_failed = !error.isCancellation();
    m_message = error.message;
    changed();
    notifyRuntime();
}

void CameraController::startStream(const std::shared_ptr<CameraEventStream>& stream, const QUuid& generation,
                                   const CameraDevice& camera) {
    m_starting = false;
    m_startCancelled.reset();
    // The wait for a first frame begins once the stream exists, so time spent opening the camera
    // does not count against it. The phase stays at starting until handle accepts a frame.
    m_firstFrameDeadline = m_deps.now() + firstFrameLimit;
    m_message = QStringLiteral("Waiting for a live frame from %1…").arg(camera.name);
    // Stored before listening, because drain returns at once while `m_stream` is empty.
    m_stream = stream;
    QPointer<CameraController> self(this);
    stream->listen(this, [self, generation] {
        if (self)
            self->drain(generation);
    });
    if (m_deps.automaticWatchdog)
        m_watchdog.start();
    changed();
}

void CameraController::drain(const QUuid& generation) {
    if (m_generation != generation || !m_stream)
        return;
    // Handling an event can stop the preview and empty `m_stream`; this copy keeps the stream
    // alive until the loop is done.
    const std::shared_ptr<CameraEventStream> stream = m_stream;
    while (std::optional<CameraEvent> event = stream->take()) {
        // Checked for every event, since the one before may have stopped the preview. Whatever is
        // still queued is then left unhandled.
        if (m_generation != generation || !m_enabled)
            return;
        handle(*event, generation);
    }
    // Tested after the queue is drained, so a failure queued ahead of the end is reported in its
    // own words. That failure's stop replaces the generation, and this general message is skipped.
    if (m_generation == generation && m_stream == stream && stream->ended())
        stop(QStringLiteral("The camera stopped sending preview frames. Start it again when ready."), true);
}

void CameraController::handle(const CameraEvent& event, const QUuid& generation) {
    if (event.kind == CameraEvent::Kind::failure) {
        stop(event.failure, true);
        return;
    }
    const QImage& image = event.frame.image;
    // A rejected frame changes nothing: it neither counts as the first picture nor renews the held
    // one, so the watchdog's limits keep running.
    if (image.width() < 1 || image.width() > CameraSnapshotRenderer::widthLimit || image.height() < 1
        || image.height() > CameraSnapshotRenderer::heightLimit || !fresh(event.frame))
        return;
    m_frame = event.frame;
    // The first accepted frame is what turns starting into previewing; later ones replace the
    // picture without repeating the state signals.
    if (m_phase != Phase::previewing && m_generation == generation) {
        m_phase = Phase::previewing;
        m_message = liveText;
        changed();
        notifyRuntime();
    }
    emit frameChanged();
}

bool CameraController::fresh(const CameraFrame& frame) const {
    const std::chrono::nanoseconds now = m_deps.now();
    // A frame stamped in the future is refused, and one whose age equals the limit is already
    // stale. The stamp comes from the engine's clock, so `m_deps.now` must share its origin.
    return frame.capturedAt <= now && now - frame.capturedAt < freshnessLimit;
}

// Returns true when a teardown is under way or has just begun, and false when there was nothing to
// stop. A second call during a teardown changes nothing, so the first reason and failure flag
// stand.
bool CameraController::stop(const QString& message, bool failed) {
    if (m_phase == Phase::stopping)
        return true;
    m_failed = failed;
    m_message = message;
    // With no session to end, the given message is published directly and any held frame is
    // dropped.
    if (m_phase == Phase::idle) {
        m_frame.reset();
        changed();
        emit frameChanged();
        notifyRuntime();
        return false;
    }
    // The caller's message waits in the continuation below and replaces this text once the engine
    // has let go. `m_failed` already holds the outcome meanwhile.
    m_message = stoppingText;
    // Replaced before the stream is cancelled, so a drain triggered on the way, or a start that
    // completes late, no longer matches.
    m_generation = QUuid::createUuid();
    m_owner.reset();
    m_frame.reset();
    m_firstFrameDeadline.reset();
    m_phase = Phase::stopping;
    if (m_startCancelled)
        m_startCancelled->store(true);
    m_startCancelled.reset();
    m_starting = false;
    if (const std::shared_ptr<CameraEventStream> stream = std::exchange(m_stream, nullptr))
        stream->cancel();
    m_watchdog.stop();
    dropObservations();
    m_stopping = true;
    changed();
    emit frameChanged();
    notifyRuntime();
    // The engine runs one operation at a time in the order asked, so this stop runs after a start
    // still under way there, and the camera is released before the phase reads stopped.
    QPointer<CameraController> self(this);
    thenQueued(m_deps.capture->stop(), qApp, [self, message] {
        if (!self)
            return;
        // No id is compared here: startPreview requires idle, so no new attempt can begin before
        // this continuation has run.
        self->m_stopping = false;
        self->m_phase = Phase::idle;
        self->m_message = message;
        self->changed();
        self->notifyRuntime();
    });
    return true;
}

void CameraController::viewClosed(const QUuid& owner) {
    // Closing a view that does not own the preview has no effect. The owner is cleared by stop(),
    // so a repeated close does nothing either.
    if (m_owner && *m_owner == owner)
        stop(QStringLiteral("The camera preview was closed. The camera has stopped."), false);
}

bool CameraController::hasPendingWork() const {
    return m_phase != Phase::idle || m_saving;
}

void CameraController::prepareForQuit() {
    // Raised first, so new checks, starts, snapshots and exports are refused from here on. A file
    // operation already running is not interrupted; awaitPendingStop waits for it.
    m_terminating = true;
    m_checkRevision = QUuid::createUuid();
    m_checking = false;
    stop(QStringLiteral("Stopping the camera before quitting."), false);
    changed();
}

void CameraController::awaitPendingStop(std::function<void()> done) {
    if (!done)
        return;
    m_waiters.push_back(std::move(done));
    // With nothing pending, the callback runs before this call returns; otherwise it runs when the
    // phase is idle and no save is in progress.
    settleWaiters();
}

void CameraController::settleWaiters() {
    if (m_waiters.empty() || m_phase != Phase::idle || m_saving)
        return;
    // The list is emptied before the callbacks run, so each runs once, and one that registers
    // another waiter does not alter the list being walked.
    for (const std::function<void()>& done : std::exchange(m_waiters, {}))
        done();
}

void CameraController::resumeAfterQuitCancelled() {
    // Does nothing unless a quit was being prepared. The preview is not restarted; the user has to
    // start it again.
    if (!std::exchange(m_terminating, false))
        return;
    changed();
    notifyRuntime();
}

void CameraController::checkFrameFlow() {
    if (m_phase != Phase::starting && m_phase != Phase::previewing)
        return;
    // Once a frame is held, its age decides; before that, the first-frame deadline does. The
    // deadline is unset until startStream, so a camera that is still opening is not timed out
    // here.
    if (m_frame) {
        if (!fresh(*m_frame))
            stop(QStringLiteral("The camera preview stopped updating. The camera has been stopped; try starting it again."), true);
        return;
    }
    if (m_firstFrameDeadline && m_deps.now() >= *m_firstFrameDeadline)
        stop(QStringLiteral("The camera did not provide a live frame. It has been stopped; try another camera or close other camera apps."),
             true);
}

void CameraController::observeSession() {
    // When the dependencies turn observation off, the flag stays false and both
    // sessionBecameInactive and applicationHidden do nothing.
    if (!m_deps.observesSession || m_observing)
        return;
    m_observing = true;
}

void CameraController::dropObservations() {
    m_observing = false;
}

void CameraController::sessionBecameInactive() {
    if (m_observing)
        stop(QStringLiteral("The session became inactive. The camera was stopped."), false);
}

void CameraController::applicationHidden() {
    if (m_observing)
        stop(QStringLiteral("TALVORN was hidden. The camera was stopped."), false);
}

bool CameraController::canTakeSnapshot() const {
    return m_enabled && !m_terminating && m_phase == Phase::previewing && !m_saving && m_frame && fresh(*m_frame);
}

bool CameraController::takeSnapshot() {
    if (!canTakeSnapshot() || !m_frame)
        return false;
    // Frame, mirroring and revision are taken now, so pictures that arrive or settings that change
    // during rendering do not affect this snapshot.
    const CameraFrame frame = *m_frame;
    const QUuid revision = m_contentRevision;
    const bool mirrored = m_mirrored;
    m_saving = true;
    changed();
    notifyRuntime();
    QPointer<CameraController> self(this);
    thenQueued(m_deps.snapshots->render(frame, mirrored), qApp,
               [self, revision](const CameraSnapshotOutcome& rendered) {
                   if (!self)
                       return;
                   CameraController& c = *self;
                   if (rendered) {
                       // A result that arrives after a switch-off or during a quit is discarded,
                       // but `m_saving` is still cleared below.
                       if (c.m_enabled && c.m_contentRevision == revision && !c.m_terminating) {
                           c.m_snapshot = *rendered;
                           // The recorded export belonged to the previous snapshot, so it must not
                           // appear beside the new one.
                           c.m_output.reset();
                           c.m_message =
                               QStringLiteral("Snapshot ready at %1 × %2 pixels. Export it to keep a PNG.")
                                   .arg(rendered->width)
                                   .arg(rendered->height);
                       }
                   } else if (c.m_contentRevision == revision) {
                       c.m_message = rendered.error().message;
                   }
                   c.finishFileOperation();
               });
    return true;
}

void CameraController::finishFileOperation() {
    // Both outcomes of a render, destination choice or export end here. Without it `m_saving`
    // would go on blocking starts, further file work and the quit waiters.
    m_saving = false;
    changed();
    notifyRuntime();
}

bool CameraController::chooseDestination(const QString& folder) {
    if (!m_enabled || m_saving || m_terminating)
        return false;
    const QUuid revision = m_contentRevision;
    m_saving = true;
    changed();
    notifyRuntime();
    QPointer<CameraController> self(this);
    thenQueued(m_deps.files->captureDestination(folder), qApp,
               [self, revision](const ScreenshotDestinationOutcome& chosen) {
                   if (!self)
                       return;
                   CameraController& c = *self;
                   if (chosen) {
                       if (c.m_enabled && c.m_contentRevision == revision) {
                           c.m_destination = *chosen;
                           // An export recorded for the earlier folder no longer describes the
                           // current choice. If choosing fails, the earlier destination is kept
                           // and only the message changes.
                           c.m_output.reset();
                       }
                   } else {
                       c.m_message = chosen.error().message;
                   }
                   c.finishFileOperation();
               });
    return true;
}

// Besides a snapshot, a destination and a valid file name, this needs a clear cleanup state: a
// path left behind by a failed export blocks the next one.
bool CameraController::canExport() const {
    return m_enabled && !m_terminating && !m_saving && m_snapshot && m_destination && !m_cleanupIssue
        && validatedPNGFileName(m_outputName).has_value();
}

bool CameraController::exportSnapshot() {
    if (!canExport() || !m_snapshot || !m_destination)
        return false;
    // Image, folder and name are copied, so edits made while the export runs do not change what is
    // written.
    const ScreenshotImage image = *m_snapshot;
    const ArchiveDestination destination = *m_destination;
    const QString name = m_outputName;
    m_saving = true;
    changed();
    notifyRuntime();
    QPointer<CameraController> self(this);
    thenQueued(m_deps.files->exportPNG(image, destination, name, {}), qApp,
               [self](const ScreenshotExportOutcome& exported) {
                   if (!self)
                       return;
                   CameraController& c = *self;
                   if (exported) {
                       c.m_output = *exported;
                       c.m_message =
                           QStringLiteral("Camera snapshot exported to %1.").arg(exported->url.toLocalFile());
                   } else {
                       c.m_message = exported.error().error.message;
                       // The leftover path is kept beside the error message; it makes runtimeState
                       // report failed once the module is enabled and idle.
                       if (exported.error().cleanupPath)
                           c.m_cleanupIssue = exported.error().cleanupPath;
                   }
                   c.finishFileOperation();
               });
    return true;
}

void CameraController::clearSnapshot() {
    // Refused during a render or export, so the snapshot does not disappear beneath a running
    // operation. The chosen destination is kept for the next export.
    if (m_saving)
        return;
    m_contentRevision = QUuid::createUuid();
    m_snapshot.reset();
    m_output.reset();
    m_message = QStringLiteral("In-memory snapshot cleared. Exported files stay in place.");
    changed();
}

} // namespace talvorn
