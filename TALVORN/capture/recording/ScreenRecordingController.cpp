/*
 * Drives one recording at a time from a chosen target to a saved or discarded file, as a chain of
 * callbacks with the store's file work pushed to worker threads. A run passes through start,
 * runStarted, runStopping, runSettle and runClose; a failure on the way joins the chain at
 * runStopping, so the capture engine is asked to stop there too. Shorter jobs, such as listing
 * sources, are Step functions run by prepare, and share the single m_task slot with runs, so the
 * two do not overlap. Late callbacks compare m_run, m_promise or m_stepCancelled with the pointer
 * they captured and drop out when it differs.
 */
#include "TALVORN/capture/recording/ScreenRecordingController.h"

#include "TALVORN/capture/recording/ScreenRecordingFileStore.h"
#include "TALVORN/capture/screenshots/ScreenshotEdit.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace talvorn {

namespace {

QString capturedEnd(const QString& text) { return ScreenRecordingController::tr("Capture ended: ") + text; }

// Compares only which alternative `kind` holds, not the data inside it, so a target whose other
// details changed between two listings still counts as the same one.
bool sameTarget(const ScreenshotCaptureTarget& a, const ScreenshotCaptureTarget& b)
{
    return a.id == b.id && a.title == b.title && a.kind.index() == b.kind.index();
}

} // namespace

// One recording run: what `start` copied, and what the run learned on its way.
struct ScreenRecordingController::Run {
    // The controller's m_generation at the start. A different value later means the module was
    // switched off or a quit began in the meantime.
    QUuid generation;
    ScreenshotCaptureTarget target;
    ArchiveDestination destination;
    ScreenRecordingOptions options;
    QString name;
    // Empty until the store has opened the draft; runSettle takes an empty one to mean there is
    // nothing to settle.
    std::optional<ScreenRecordingWorkspace> workspace;
    std::optional<QString> errorText;
    // Set by runFailed and read together with errorText: aborted without a text is a plain
    // cancellation and discards the draft, aborted with a text is a failure whose draft is still
    // settled if it holds any bytes.
    bool aborted = false;
};

// The titles are left untranslated because phaseFromTitle compares against them exactly; a
// translated title would no longer lead back to its phase.
QString ScreenRecordingController::title(Phase phase)
{
    switch (phase) {
    case Phase::idle:
        return QStringLiteral("Ready");
    case Phase::preparing:
        return QStringLiteral("Preparing");
    case Phase::starting:
        return QStringLiteral("Starting Recording");
    case Phase::recording:
        return QStringLiteral("Recording");
    case Phase::saving:
        return QStringLiteral("Stopping and Saving");
    case Phase::cancelling:
        return QStringLiteral("Stopping and Discarding");
    }
    return {};
}

// Inverts title by trying the listed phases in turn, so a new phase has to be added to this list
// as well as to the switch. The match is exact, including case.
std::optional<ScreenRecordingController::Phase> ScreenRecordingController::phaseFromTitle(const QString& text)
{
    for (const Phase phase : {Phase::idle, Phase::preparing, Phase::starting, Phase::recording, Phase::saving, Phase::cancelling})
        if (title(phase) == text)
            return phase;
    return std::nullopt;
}

// A null capture becomes the unavailable engine and an empty clock becomes Clock::now, so both are
// used below without checks. An empty finishFile is allowed and tested in runSettle; the store and
// ops get no default.
ScreenRecordingController::ScreenRecordingController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_capture(dependencies.capture ? std::move(dependencies.capture) : std::make_shared<UnavailableScreenRecordingCapture>())
    , m_store(std::move(dependencies.store))
    , m_ops(std::move(dependencies.ops))
    , m_finishFile(std::move(dependencies.finishFile))
    , m_now(dependencies.now ? std::move(dependencies.now) : std::function<Clock::time_point()>([] { return Clock::now(); }))
    , m_automaticTicks(dependencies.automaticTicks)
{
    m_timer.setInterval(tickInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    // The timer looks after its own end: the first timeout outside the recording phase stops it.
    // m_timerMinutes holds the limit that startTimer was given.
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_phase != Phase::recording)
            return m_timer.stop();
        tick(m_timerMinutes);
    });
    // The engine is shared and may outlive the controller, so its callback holds a weak pointer
    // and does nothing once the controller is gone.
    QPointer<ScreenRecordingController> self(this);
    m_capture->setOnUnexpectedStop([self](const QString& text) {
        if (self)
            self->captureEnded(text);
    });
}

ScreenRecordingController::~ScreenRecordingController()
{
    m_timer.stop();
    // Unhooked before the start is cancelled, so nothing that follows can be reported as an
    // unexpected stop to a half-destroyed object.
    m_capture->setOnUnexpectedStop({});
    m_capture->cancelStart();
    if (m_stepCancelled)
        m_stepCancelled->store(true);
    // Finishes the future for whoever still waits on it; a promise destroyed unfinished would
    // leave it marked as cancelled instead.
    if (m_promise)
        m_promise->finish();
}

void ScreenRecordingController::publish() { Q_EMIT stateChanged(); }

// Changes to m_enabled, m_task or m_failed lead to this call rather than to a bare publish, since
// runtimeState is computed from them and the callback's owner has to ask again.
void ScreenRecordingController::notifyRuntime()
{
    publish();
    if (onStateChanged)
        onStateChanged();
}

// Runs `work` on the thread pool and `then` back on this object's thread. The watcher is a child
// of the controller, so destroying the controller drops `then`, while `work` runs on regardless.
// That is why `work` must capture shared pointers or copies and never `this`.
template <class Result>
void ScreenRecordingController::offThread(std::function<Result()> work, std::function<void(Result)> then)
{
    auto* watcher = new QFutureWatcher<Result>(this);
    // Connected before setFuture, so work that finishes at once cannot slip past the handler.
    connect(watcher, &QFutureWatcherBase::finished, this, [watcher, then = std::move(then)] {
        // Deferred deletion, because this runs inside the watcher's own signal and its result is
        // still read on the next line.
        watcher->deleteLater();
        then(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

// Overwrites m_promise without looking, so callers must first have checked that m_task is empty.
// The future carries no value: the outcome is read from m_message, m_failed and m_output.
std::optional<ScreenRecordingController::Task> ScreenRecordingController::beginTask()
{
    m_promise = std::make_shared<QPromise<void>>();
    m_promise->start();
    m_task = m_promise->future();
    return m_task;
}

void ScreenRecordingController::endTask()
{
    // The task is cleared before the promise finishes, so code woken by the future already finds
    // the slot free and can begin another task.
    m_task.reset();
    m_stepCancelled.reset();
    if (auto promise = std::exchange(m_promise, nullptr))
        promise->finish();
}

void ScreenRecordingController::setSelectedID(const std::optional<QString>& id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    // The preview and the region's pixel coordinates belong to the previous target and mean
    // nothing on another. Choosing the same id again returns above and keeps them.
    m_preview.reset();
    m_previewTargetID.reset();
    m_options.region.reset();
    publish();
}

// Takes the options unchecked; canStart judges them. A recording under way is unaffected, because
// its run holds a copy.
void ScreenRecordingController::setOptions(const ScreenRecordingOptions& options)
{
    m_options = options;
    publish();
}

void ScreenRecordingController::setName(const QString& name)
{
    m_name = name;
    publish();
}

// Switching off does not throw a recording away: one that is starting or running is asked to stop
// with the save intent, and a preparing step is only flagged as cancelled. The task then ends
// through its own callbacks, after this returns.
void ScreenRecordingController::setEnabled(bool on)
{
    m_enabled = on;
    if (on) {
        refreshPermissions();
    } else {
        m_generation = QUuid::createUuid();
        if (m_phase == Phase::recording || m_phase == Phase::starting)
            stop(StopIntent::save);
        else if (m_phase == Phase::preparing && m_stepCancelled)
            m_stepCancelled->store(true);
        // The run works on its own copies of target, destination and options, so clearing the
        // choices here does not disturb a save in progress.
        m_targets.clear();
        setSelectedID(std::nullopt);
        // Repeated because setSelectedID returns early, without touching the preview, when nothing
        // was selected.
        m_preview.reset();
        m_destination.reset();
    }
    notifyRuntime();
}

void ScreenRecordingController::refreshPermissions()
{
    if (!m_enabled)
        return;
    m_hasAccess = m_capture->hasAccess();
    m_microphoneAllowed = m_capture->microphoneAllowed();
    publish();
}

// The order of the checks matters. A capture that still exists reports active even with the module
// off, a task hides an earlier failure, and `failed` shows only once the module is enabled and at
// rest.
ModuleRuntimeState ScreenRecordingController::runtimeState() const
{
    if (m_capture->hasActiveCapture())
        return ModuleRuntimeState::active;
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_task)
        return ModuleRuntimeState::active;
    return m_failed ? ModuleRuntimeState::failed : ModuleRuntimeState::ready;
}

// Recording is left out because it is a steady phase waiting for a stop; the other phases are
// transitions that end by themselves.
bool ScreenRecordingController::isBusy() const { return m_phase != Phase::idle && m_phase != Phase::recording; }

// Looks the id up in the current list, so an id whose target has vanished gives no target even
// while m_selectedID is still set.
std::optional<ScreenshotCaptureTarget> ScreenRecordingController::selectedTarget() const
{
    if (!m_selectedID)
        return std::nullopt;
    const auto found = std::find_if(m_targets.begin(), m_targets.end(), [&](const auto& t) { return t.id == *m_selectedID; });
    return found == m_targets.end() ? std::nullopt : std::optional(*found);
}

bool ScreenRecordingController::canStart() const
{
    if (!m_enabled || m_terminating || m_task)
        return false;
    // A capture that could not be stopped, or a draft still awaiting a decision, blocks new
    // recordings until stopAgain or keepUnfinishedDraft has cleared it.
    if (m_capture->hasActiveCapture() || m_cleanupIssue)
        return false;
    if (!m_capture->isSupported() || !m_hasAccess || !m_destination || !selectedTarget() || !m_options.isValid())
        return false;
    if (m_options.microphone && !m_microphoneAllowed)
        return false;
    // A region is in pixels of one target's image, so it counts only while that target is still
    // the selected one. selectedTarget succeeded above, so m_selectedID is set here and two empty
    // ids cannot pass as a match.
    if (m_options.region
        && (m_previewTargetID != m_selectedID || !m_options.region->isInside(m_options.regionImageWidth, m_options.regionImageHeight)))
        return false;
    return validatedRecordingFileName(m_name).has_value();
}

// The returned future finishes when the whole run has closed, not when recording begins. Nothing
// is returned, and no state changes, when canStart refuses.
std::optional<ScreenRecordingController::Task> ScreenRecordingController::start()
{
    const auto target = selectedTarget();
    if (!canStart() || !target || !m_destination)
        return std::nullopt;
    m_generation = QUuid::createUuid();
    // Copies everything the run needs, so later edits to the selection, options or name apply to
    // the next recording only.
    auto run = std::make_shared<Run>(Run{m_generation, *target, *m_destination, m_options, m_name, std::nullopt, std::nullopt, false});
    m_intent.reset();
    m_unexpectedEnd.reset();
    m_failed = false;
    m_metrics = {};
    m_output.reset();
    m_phase = Phase::starting;
    m_message = tr("Starting the selected recording…");
    // Task and run are both in place before listeners are told, so they see an active runtime
    // state, and before the worker begins, so its callback finds m_run matching.
    const auto task = beginTask();
    m_run = run;
    notifyRuntime();

    auto store = m_store;
    offThread<std::expected<ScreenRecordingWorkspace, ScreenRecordingFailure>>(
        [store, run] { return store->begin(run->destination, run->name); },
        [this, run](std::expected<ScreenRecordingWorkspace, ScreenRecordingFailure> opened) {
            if (m_run != run)
                return;
            if (!opened)
                return runFailed(run, opened.error());
            // Stored before the checks below, so a run cancelled at this point still has its draft
            // settled; without it runSettle would take the run for one that never opened a draft.
            run->workspace = *opened;
            // Catches a stop, a switch-off or a quit that came while the draft was being opened.
            // The engine has not been started yet, and the run leaves as a cancellation, which
            // discards the draft.
            if (m_intent || !m_enabled || m_terminating || m_generation != run->generation)
                return runFailed(run, ArchiveError::cancelled());
            QPointer<ScreenRecordingController> self(this);
            m_capture->start(run->target, run->options, opened->file.toLocalFile(),
                             [self, run](std::expected<void, ScreenRecordingFailure> started) {
                                 if (!self || self->m_run != run)
                                     return;
                                 if (!started)
                                     self->runFailed(run, started.error());
                                 else
                                     self->runStarted(run);
                             });
        });
    return task;
}

void ScreenRecordingController::runStarted(const std::shared_ptr<Run>& run)
{
    // A stop can arrive while the engine is still starting. If the start succeeds anyway, the run
    // goes straight to stopping without showing as recording, and the intent decides: save keeps
    // what was captured, discard drops it.
    if (!m_intent && m_enabled && !m_terminating) {
        m_phase = Phase::recording;
        m_startedAt = m_now();
        m_message = tr("Recording. Stop saves the MP4; Cancel discards this recording.");
        startTimer(run->options.maximumMinutes);
        notifyRuntime();
        // The run waits for `stop`, which takes it on from here.
        m_waitingForStop = true;
        return;
    }
    runStopping(run);
}

void ScreenRecordingController::runFailed(const std::shared_ptr<Run>& run, const ScreenRecordingFailure& failure)
{
    // Losing the capture during the start also ends as a cancellation, because captureEnded calls
    // stop and that cancels the start. The stored reason tells the two apart: with it the run gets
    // an error text, without it errorText stays empty and the draft is discarded.
    if (isCancellation(failure))
        run->errorText = m_unexpectedEnd ? std::optional(capturedEnd(*m_unexpectedEnd)) : std::nullopt;
    else
        run->errorText = messageOf(failure);
    run->aborted = true;
    runStopping(run);
}

// The meeting point of normal stops, cancellations and failures. The engine's stop is called even
// if its start failed or was never reached, and the draft is settled only after that stop
// succeeds, so the file is not handled while it may still be written.
void ScreenRecordingController::runStopping(const std::shared_ptr<Run>& run)
{
    m_timer.stop();
    m_waitingForStop = false;
    m_startedAt.reset();
    // Chooses only the phase to show. runSettle decides again, because the empty-draft case needs
    // the file size after the capture has stopped.
    const bool discards = m_intent == StopIntent::discard || (run->aborted && !run->errorText);
    m_phase = discards ? Phase::cancelling : Phase::saving;
    notifyRuntime();
    QPointer<ScreenRecordingController> self(this);
    m_capture->stop([self, run](std::expected<void, ScreenRecordingFailure> stopped) {
        if (!self || self->m_run != run)
            return;
        if (stopped)
            return self->runSettle(run);
        // The draft is neither finished nor settled: it stays open in the store, for review.
        if (run->workspace) {
            // m_cleanupIssue keeps canStart false until keepUnfinishedDraft clears it, and
            // m_keptWorkspace is what that method then hands back to the store.
            self->m_cleanupIssue = self->m_store->recoveryPath(*run->workspace);
            self->m_keptWorkspace = run->workspace;
        }
        self->m_failed = true;
        QString message = messageOf(stopped.error());
        // A full disk or a writer that failed still leaves what was recorded until then: the user is
        // told it is kept, where, and how to reach it.
        if (self->m_cleanupIssue)
            message += tr(" What was recorded until then is kept as a draft, %1. Open Recovery Folder on "
                                  "the Recording page shows it.")
                                   .arg(QFileInfo(*self->m_cleanupIssue).fileName());
        self->m_message = message;
        self->runClose();
    });
}

void ScreenRecordingController::runSettle(const std::shared_ptr<Run>& run)
{
    // The store never opened a draft, so there is no file to finish or remove and only the message
    // is left to set.
    if (!run->workspace) {
        m_failed = run->errorText.has_value();
        m_message = run->errorText.value_or(tr("Recording cancelled before capture started."));
        return runClose();
    }
    // A start that failed before anything was written leaves an empty draft: it is dropped, and its
    // own error (access, a changed source) is what the user reads, not a media check's refusal.
    const bool neverCaptured = run->aborted && run->errorText && QFileInfo(run->workspace->file.toLocalFile()).size() <= 0;
    // A failed start with an error text and a 0-byte or absent draft is discarded, since QFileInfo
    // reports 0 for both; the same failure with 4096 bytes written goes on to be saved. A run that
    // was not aborted is discarded only on a discard intent.
    const bool discards = m_intent == StopIntent::discard || (run->aborted && !run->errorText) || neverCaptured;
    if (!discards) {
        m_message = tr("Finishing the video…");
        notifyRuntime();
    }
    const bool expectsAudio = run->options.systemAudio || run->options.microphone;
    auto store = m_store;
    auto finish = m_finishFile;
    // Copied out so that the worker holds its own values and does not read the run while this
    // thread may change it.
    const ScreenRecordingWorkspace workspace = *run->workspace;
    const std::optional<ArchiveDestination> destination = discards ? std::nullopt : std::optional(run->destination);
    offThread<ScreenRecordingSettlement>(
        [store, finish, workspace, destination, name = run->name, expectsAudio, discards] {
            // Runs on the worker before settle, so the store receives the finished file. A draft
            // about to be discarded skips this work.
            if (!discards && finish)
                finish(workspace.file.toLocalFile());
            return store->settle(workspace, destination, name, expectsAudio);
        },
        [this, run, discards](ScreenRecordingSettlement settlement) {
            if (m_run != run)
                return;
            m_output = settlement.output;
            // Replaces any earlier issue. A path returned here blocks the next start just as a
            // failed stop does, but without a kept workspace.
            m_cleanupIssue = settlement.recoveryPath;
            m_keptWorkspace.reset();
            // A run with an error text counts as failed even when its partial recording was saved.
            // An unexpected end after a good start sets no error text, so it does not count as
            // failed if settling succeeds.
            m_failed = settlement.error.has_value() || run->errorText.has_value();
            QString outcome;
            if (discards && run->errorText)
                outcome = *run->errorText;
            else if (discards)
                outcome = tr("Recording cancelled. Its draft was removed.");
            else if (m_unexpectedEnd)
                outcome = capturedEnd(*m_unexpectedEnd) + tr(" The available recording was saved.");
            else
                outcome = tr("Recording saved.");
            // A settling error outranks the run's own error, which outranks the plain outcome.
            // With neither, a capture that ended by itself with "Display lost." reads "Capture
            // ended: Display lost. The available recording was saved."
            m_message = settlement.error ? *settlement.error : run->errorText.value_or(outcome);
            runClose();
        });
}

// Looks up the recovery folder again, since this run may have left or removed a draft. The phase
// stays saving or cancelling until the answer is back, so no new run can begin in between.
void ScreenRecordingController::runClose()
{
    auto store = m_store;
    const auto run = m_run;
    offThread<std::optional<QUrl>>(
        [store]() -> std::optional<QUrl> {
            const auto folder = store->recoveryFolder();
            // A failed lookup reads as no folder; it must not replace the message the run has just
            // set.
            return folder ? *folder : std::nullopt;
        },
        [this, run](std::optional<QUrl> folder) {
            if (m_run != run)
                return;
            m_recoveryFolder = folder;
            // Phase and run are reset before endTask finishes the future, so whoever waits on it
            // finds the controller idle. Listeners are told last, when all of it is consistent.
            m_phase = Phase::idle;
            m_run.reset();
            m_waitingForStop = false;
            m_intent.reset();
            endTask();
            notifyRuntime();
        });
}

void ScreenRecordingController::stop(StopIntent intent)
{
    if (!m_task || (m_phase != Phase::starting && m_phase != Phase::recording))
        return;
    // Discard overrides an earlier save but not the other way round: save then discard discards,
    // discard then save still discards. Once runStopping has changed the phase, the check above
    // ignores further calls.
    if (!m_intent || intent == StopIntent::discard)
        m_intent = intent;
    if (m_phase == Phase::starting)
        m_capture->cancelStart();
    // True only between a successful start and the first stop, so a second stop cannot queue
    // runStopping twice. During the start nothing is queued; the start's own callback sees
    // m_intent.
    if (m_waitingForStop && m_run) {
        m_waitingForStop = false;
        // Taken on from the event loop, as a resumed wait would be, so no caller runs into the stop.
        QPointer<ScreenRecordingController> self(this);
        QMetaObject::invokeMethod(
            this,
            [self, run = m_run] {
                if (self && self->m_run == run)
                    self->runStopping(run);
            },
            Qt::QueuedConnection);
    }
}

// A preparing step is only flagged; its task ends when the step reports back. While saving,
// cancelling or idle, stop ignores the call.
void ScreenRecordingController::cancel()
{
    if (m_phase == Phase::preparing) {
        if (m_stepCancelled)
            m_stepCancelled->store(true);
        return;
    }
    stop(StopIntent::discard);
}

void ScreenRecordingController::captureEnded(const QString& text)
{
    if (!m_task)
        return;
    // Stored before stop is called, because runFailed and runSettle use it to word the outcome.
    // What was captured up to then is saved.
    m_unexpectedEnd = text;
    m_message = capturedEnd(text);
    publish();
    stop(StopIntent::save);
}

void ScreenRecordingController::startTimer(int maximumMinutes)
{
    // With automatic ticks off the timer never runs, and the limits are checked only when tick is
    // called from elsewhere.
    if (!m_automaticTicks)
        return;
    m_timerMinutes = maximumMinutes;
    m_timer.start();
}

void ScreenRecordingController::tick(int maximumMinutes)
{
    if (m_phase != Phase::recording)
        return;
    m_metrics = m_capture->metrics();
    // Whole seconds, rounded down, or 0 without a start time. The larger of this and the engine's
    // own figure counts, so the limit holds even if one lags: with 2 minutes allowed the bound is
    // 120.0, so 119 elapsed and 118.5 reported go on, while 119 elapsed and 120.2 reported stop.
    // The byte limit must be exceeded, not just met.
    const double elapsed =
        m_startedAt ? double(std::chrono::duration_cast<std::chrono::seconds>(m_now() - *m_startedAt).count()) : 0.0;
    const bool reached = m_metrics.bytes > largestRecordingBytes
                      || std::max(elapsed, m_metrics.seconds) >= double(maximumMinutes) * 60.0;
    if (reached)
        m_message = tr("Recording limit reached. Stopping and saving…");
    publish();
    if (reached)
        stop(StopIntent::save);
}

// For a capture left over after a failed stop, when no run exists any more. It only stops the
// engine: the draft is not settled, and m_cleanupIssue stays for keepUnfinishedDraft.
std::optional<ScreenRecordingController::Task> ScreenRecordingController::stopAgain()
{
    if (m_task || !m_capture->hasActiveCapture())
        return std::nullopt;
    m_phase = Phase::saving;
    m_message = tr("Waiting for the system to stop capture…");
    const auto task = beginTask();
    // There is no run to compare with here, so the promise itself identifies this attempt to the
    // callback.
    const auto promise = m_promise;
    QPointer<ScreenRecordingController> self(this);
    notifyRuntime();
    m_capture->stop([self, promise](std::expected<void, ScreenRecordingFailure> stopped) {
        if (!self || self->m_promise != promise)
            return;
        self->m_message = stopped ? tr("Capture stopped. Review the recording draft in the file manager.") : messageOf(stopped.error());
        self->m_phase = Phase::idle;
        self->endTask();
        self->notifyRuntime();
    });
    return task;
}

// Lifts the block that an unsettled draft puts on canStart. m_keptWorkspace is set only after a
// failed stop; an issue that came from settling has none, so then just the message and flags
// change.
void ScreenRecordingController::keepUnfinishedDraft()
{
    if (!m_cleanupIssue || m_task)
        return;
    if (m_keptWorkspace) {
        // A draft whose capture could not be confirmed stopped is still being written: it stays open.
        if (m_capture->hasActiveCapture())
            return;
        m_store->keepForReview(*m_keptWorkspace);
        m_keptWorkspace.reset();
    }
    m_message = tr("The recording draft stays in the drafts folder for review: %1").arg(*m_cleanupIssue);
    m_cleanupIssue.reset();
    m_failed = false;
    notifyRuntime();
}

void ScreenRecordingController::prepareForQuit()
{
    // Set first and not reset in this code, so canStart and prepare refuse from here on. stopAgain
    // does not test it and can still run for a leftover capture.
    m_terminating = true;
    m_generation = QUuid::createUuid();
    if (!m_task && m_capture->hasActiveCapture()) {
        stopAgain();
        return;
    }
    if (m_phase == Phase::preparing) {
        if (m_stepCancelled)
            m_stepCancelled->store(true);
        return;
    }
    // Saves a recording that is starting or running. A run already saving or cancelling is left to
    // finish, and an idle controller ignores the call.
    stop(StopIntent::save);
}

// Gives a step the task slot, a way to ask whether it was cancelled, and a callback to report
// through. The step must call that callback to end the task; until then the phase stays preparing
// and other work is refused.
std::optional<ScreenRecordingController::Task> ScreenRecordingController::prepare(const QString& status, Step step)
{
    if (!m_enabled || m_task || m_terminating)
        return std::nullopt;
    m_phase = Phase::preparing;
    m_failed = false;
    m_message = status;
    // Kept as a copy, because a step may report at once, as the unavailable engine does, and
    // endTask would then have emptied m_task before this method returns.
    const auto task = beginTask();
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    // Has to be set before the step runs, since the callback compares this pointer to tell its own
    // step from a later one. The pointer identifies the step; the value inside says whether it was
    // cancelled.
    m_stepCancelled = cancelled;
    notifyRuntime();
    QPointer<ScreenRecordingController> self(this);
    step([cancelled] { return cancelled->load(); },
         [self, cancelled](std::expected<void, ScreenRecordingFailure> outcome) {
             if (!self || self->m_stepCancelled != cancelled)
                 return;
             if (!outcome) {
                 // A cancelled step shows its message but does not turn the runtime state to
                 // failed.
                 self->m_failed = !isCancellation(outcome.error());
                 self->m_message = messageOf(outcome.error());
             }
             self->m_phase = Phase::idle;
             self->endTask();
             self->notifyRuntime();
         });
    return task;
}

bool ScreenRecordingController::mayPublishStep() const { return m_enabled && !m_terminating; }

// The common end of the steps. A failure is reported first, then a cancellation, and only then is
// the value published, so a cancelled step leaves the controller's data as it was. `publish` runs
// before `done`, so the new state is in place when prepare notifies listeners.
template <class Value, class Failure>
void ScreenRecordingController::finishStep(const QPointer<ScreenRecordingController>& self, bool needsModule,
                                           const ArchiveCancellation& cancelled, const StepDone& done,
                                           std::expected<Value, Failure> result, const std::function<void(Value&)>& publish)
{
    if (!result)
        return done(std::unexpected(ScreenRecordingFailure(result.error())));
    if (isCancelled(cancelled))
        return done(std::unexpected(ArchiveError::cancelled()));
    // `self` is tested even when the module is not needed, because `publish` dereferences it.
    if (!self || (needsModule && !self->mayPublishStep()))
        return done({});
    publish(*result);
    done({});
}

// Only builds the step; nothing is asked of the engine until prepare calls it. The list and the
// recovery folder are published together, so a failure of either leaves the old list in place.
ScreenRecordingController::Step ScreenRecordingController::refreshSources()
{
    QPointer<ScreenRecordingController> self(this);
    return [self](const ArchiveCancellation& cancelled, StepDone done) {
        if (!self)
            return;
        self->m_capture->targets([self, cancelled, done](std::expected<QList<ScreenshotCaptureTarget>, ScreenRecordingFailure> list) {
            if (!self)
                return;
            if (!list)
                return done(std::unexpected(list.error()));
            auto store = self->m_store;
            self->offThread<std::expected<std::optional<QUrl>, ScreenRecordingFailure>>(
                [store] { return store->recoveryFolder(); },
                [self, cancelled, done, list = *list](std::expected<std::optional<QUrl>, ScreenRecordingFailure> folder) {
                    finishStep<std::optional<QUrl>>(self, true, cancelled, done, folder, [&](std::optional<QUrl>& found) {
                        self->m_targets = list;
                        self->m_recoveryFolder = found;
                        // A selection whose id is still listed keeps its preview and region; one
                        // that has gone is cleared together with them.
                        if (!self->selectedTarget())
                            self->setSelectedID(std::nullopt);
                        self->m_message = tr("Choose one display or window. Recording starts only after Start Recording.");
                    });
                });
        });
    };
}

ScreenRecordingController::Step ScreenRecordingController::checkDrafts()
{
    QPointer<ScreenRecordingController> self(this);
    return [self](const ArchiveCancellation& cancelled, StepDone done) {
        if (!self)
            return;
        auto store = self->m_store;
        self->offThread<std::expected<std::optional<QUrl>, ScreenRecordingFailure>>(
            [store] { return store->recoveryFolder(); },
            [self, cancelled, done](std::expected<std::optional<QUrl>, ScreenRecordingFailure> folder) {
                finishStep<std::optional<QUrl>>(self, true, cancelled, done, folder, [&](std::optional<QUrl>& found) {
                    self->m_recoveryFolder = found;
                    // With no drafts folder the message is cleared, which also removes the status
                    // text prepare had set.
                    self->m_message = found ? std::optional(tr("Recording drafts are kept on this computer. Review them in the file manager."))
                                            : std::nullopt;
                });
            });
    };
}

ScreenRecordingController::Step ScreenRecordingController::checkMicrophone()
{
    QPointer<ScreenRecordingController> self(this);
    return [self](const ArchiveCancellation& cancelled, StepDone done) {
        if (!self)
            return;
        // A refusal is an answer, not an error: it goes through the success path, so m_failed
        // stays false and only the message says that permission is lacking.
        self->m_capture->requestMicrophoneAccess([self, cancelled, done](bool granted) {
            // The answer is kept even once the module is off: it is the session's, not the module's.
            finishStep<bool, ScreenRecordingFailure>(self, false, cancelled, done, granted, [&](bool& allowed) {
                self->m_microphoneAllowed = allowed;
                self->m_message = allowed ? tr("Microphone access is available. It will only record after Start Recording.")
                                          : ScreenRecordingError::microphonePermission().message;
            });
        });
    };
}

// The folder is checked on a worker, and m_destination changes only if that succeeds, so a failed
// check keeps the folder chosen before.
ScreenRecordingController::Step ScreenRecordingController::chooseFolder(const QString& folder)
{
    QPointer<ScreenRecordingController> self(this);
    return [self, folder](const ArchiveCancellation& cancelled, StepDone done) {
        if (!self)
            return;
        auto ops = self->m_ops;
        self->offThread<std::expected<ArchiveDestination, ArchiveError>>(
            [ops, folder] { return ArchiveDestination::capture(*ops, folder); },
            [self, cancelled, done](std::expected<ArchiveDestination, ArchiveError> destination) {
                finishStep<ArchiveDestination>(self, true, cancelled, done, destination, [&](ArchiveDestination& checked) {
                    self->m_destination = checked;
                    self->m_message = tr("Output folder selected. Existing files will not be overwritten.");
                });
            });
    };
}

// Only a display can be narrowed to a region; for a window, or with no selection, no task begins.
std::optional<ScreenRecordingController::Task> ScreenRecordingController::prepareArea()
{
    const auto target = selectedTarget();
    if (!target || !std::holds_alternative<ScreenshotCaptureTarget::Display>(target->kind))
        return std::nullopt;
    return prepare(tr("Preparing area selection"), loadAreaPreview(*target));
}

ScreenRecordingController::Step ScreenRecordingController::loadAreaPreview(const ScreenshotCaptureTarget& target)
{
    QPointer<ScreenRecordingController> self(this);
    return [self, target](const ArchiveCancellation& cancelled, StepDone done) {
        if (!self)
            return;
        self->m_capture->preview(target, [self, cancelled, done, target](std::expected<ScreenshotImage, ScreenRecordingFailure> image) {
            finishStep<ScreenshotImage>(self, true, cancelled, done, image, [&](ScreenshotImage& still) {
                // A still of a target that is no longer the chosen one is dropped.
                const auto selected = self->selectedTarget();
                // This return leaves only the publishing callback; finishStep still reports the
                // step as done.
                if (!selected || !sameTarget(*selected, target))
                    return;
                self->m_preview = still;
                self->m_previewTargetID = target.id;
                // Starts from the whole still, so a 2560 by 1440 image gives the region 0, 0,
                // 2560, 1440. The image size is stored beside it because canStart tests the region
                // against those numbers.
                self->m_options.region = ScreenshotRegion{0, 0, still.width, still.height};
                self->m_options.regionImageWidth = still.width;
                self->m_options.regionImageHeight = still.height;
                self->m_message = tr("Drag over the preview or edit the pixel coordinates to choose a region.");
            });
        });
    };
}

// Answered at once by the engine, so it needs no task, but it is refused while one runs so as not
// to overwrite that task's message.
void ScreenRecordingController::askForAccess()
{
    if (!m_enabled || m_task)
        return;
    m_hasAccess = m_capture->requestAccess();
    m_message = m_hasAccess ? tr("Access is available. Refresh Sources to choose what to record.")
                            : ScreenRecordingError::permission().message;
    publish();
}

// Sets a region measured on an image the caller has, without loading a preview here. Input for
// anything but a display, or outside the given image size, is ignored and the earlier region
// stays.
void ScreenRecordingController::setRegion(qint64 x, qint64 y, qint64 width, qint64 height, qint64 imageWidth, qint64 imageHeight)
{
    const auto target = selectedTarget();
    const ScreenshotRegion region{x, y, width, height};
    if (!target || !std::holds_alternative<ScreenshotCaptureTarget::Display>(target->kind) || !region.isInside(imageWidth, imageHeight))
        return;
    // The old still may not match the image these coordinates refer to, so it is dropped. The
    // target id is recorded all the same, since canStart needs it to accept the region.
    m_preview.reset();
    m_previewTargetID = target->id;
    m_options.region = region;
    m_options.regionImageWidth = imageWidth;
    m_options.regionImageHeight = imageHeight;
    publish();
}

} // namespace talvorn
