/*
 * Runs the screenshot session as a chain of single jobs. Slow work goes through `run`, which marks
 * the session busy, gives the job a generation and a cancel flag, and passes its outcome to
 * `settleResult` or `settleFailure`; these lead to `finishJob`, which frees the session again.
 * Undo, redo, copy and clear need no job and act at once. Switching the module off or quitting
 * cancels the running job, and the returned task finishes only after the session has settled.
 * `m_sessionRevision` changes with the session's content, so a pending Clear can tell that it is
 * out of date.
 */
#include "TALVORN/capture/screenshots/ScreenshotController.h"

#include "TALVORN/capture/screenshots/ScreenshotCapture.h"
#include "TALVORN/kit/QueuedContinuation.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace talvorn {
namespace {

using E = ScreenshotError::Kind;

QString changedMessage() { return ScreenshotError::make(E::changed).message; }
QString permissionMessage() { return ScreenshotError::make(E::capturePermission).message; }

// A failure with no leftover file; only the export job fills in `cleanupPath`.
ScreenshotController::Failure failure(ScreenshotError error) { return {std::move(error), std::nullopt}; }

// Hands an engine or capture outcome on to the job's `finish`, as its result or its failure.
template <typename Value>
auto forwardTo(std::function<void(ScreenshotController::Outcome)> finish) {
    return [finish = std::move(finish)](const std::expected<Value, ScreenshotError>& outcome) {
        if (outcome)
            finish(ScreenshotController::Result(*outcome));
        else
            finish(std::unexpected(failure(outcome.error())));
    };
}

} // namespace

ScreenshotController::ScreenshotController(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_engine(std::move(dependencies.engine)), m_capture(std::move(dependencies.capture)),
      m_copyPNG(std::move(dependencies.copyPNG)), m_reveal(std::move(dependencies.reveal)),
      m_waitOneSecond(std::move(dependencies.waitOneSecond)) {
    // The timer belongs to the application, not to this object, so a countdown still gets its next
    // tick after the controller is gone, sees the cancel flag and finishes its task.
    if (!m_waitOneSecond)
        m_waitOneSecond = [](std::function<void()> tick) { QTimer::singleShot(1000, QCoreApplication::instance(), std::move(tick)); };
}

// The job is only told to stop. Its outcome later finds `self` empty, changes no state and just
// finishes the promise.
ScreenshotController::~ScreenshotController() {
    if (m_cancelFlag)
        m_cancelFlag->store(true);
}

void ScreenshotController::publish() { Q_EMIT stateChanged(); }

void ScreenshotController::notifyRuntime() {
    if (onStateChanged)
        onStateChanged();
}

void ScreenshotController::setOutputName(const QString& name) {
    if (m_outputName == name)
        return;
    m_outputName = name;
    publish();
}

ModuleRuntimeState ScreenshotController::runtimeState() const {
    // Busy comes first, so a module switched off in the middle of a job counts as active until
    // that job has settled.
    if (m_busy)
        return ModuleRuntimeState::active;
    if (!m_enabled)
        return ModuleRuntimeState::disabled;
    if (m_cleanupIssue)
        return ModuleRuntimeState::failed;
    return ModuleRuntimeState::ready;
}

bool ScreenshotController::canStartWork() const { return m_enabled && !m_busy && !m_terminating && !m_cleanupIssue; }

bool ScreenshotController::canExport() const {
    return canStartWork() && m_image && m_destination && validatedPNGFileName(m_outputName).has_value();
}

void ScreenshotController::setEnabled(bool on) {
    m_enabled = on;
    if (!on) {
        // Set before `cancel`, which can settle a countdown before it returns. The flag also
        // outlasts a quick switch back on: if the module goes off and on again while a job runs,
        // that job's picture is still dropped and the session cleared.
        m_clearAfterSettling = m_busy;
        cancel();
        m_targets.clear();
        m_targetsUpdatedAt.reset();
        m_hasCaptureAccess = false;
        resetSession();
    }
    publish();
    notifyRuntime();
}

void ScreenshotController::refreshCaptureAccess() {
    if (!canStartWork())
        return;
    m_hasCaptureAccess = m_capture && m_capture->hasCaptureAccess();
    publish();
}

void ScreenshotController::requestCaptureAccess() {
    if (!canStartWork())
        return;
    // The X server asks nobody: access is what the session allows.
    m_hasCaptureAccess = m_capture && m_capture->hasCaptureAccess();
    m_message = m_hasCaptureAccess
                    ? QStringLiteral("Screen capture access is available. Refresh the capture sources or select an area.")
                    : permissionMessage();
    publish();
}

std::optional<ScreenshotController::Task> ScreenshotController::run(const QString& phase, Work work) {
    if (!canStartWork())
        return std::nullopt;
    const QUuid generation = QUuid::createUuid();
    m_generation = generation;
    m_busy = true;
    m_cancelling = false;
    m_phase = phase;
    m_message.reset();
    auto flag = std::make_shared<std::atomic_bool>(false);
    m_cancelFlag = flag;
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    m_promise = promise;
    m_task = promise->future();
    publish();
    notifyRuntime();

    QPointer<ScreenshotController> self(this);
    const Phase reporter = [self, generation](const QString& text) {
        // Text reported late by an earlier job must not replace the phase of the current one.
        if (self && self->m_generation == generation) {
            self->m_phase = text;
            self->publish();
        }
    };
    const ArchiveCancellation cancelled = [flag] { return flag->load(); };
    // Copied before the work starts: a job that finishes at once runs `finishJob`, which empties
    // `m_task`, and the caller would be left without its future.
    Task task = *m_task;
    work(reporter, cancelled, [self, generation, flag, promise](Outcome outcome) {
        // The flag is read when the outcome arrives, so a cancel that comes after the work
        // succeeded but before this point still counts. The promise finishes last, with or without
        // a controller, so code waiting on the task sees the settled state.
        if (self) {
            if (outcome)
                self->settleResult(generation, *outcome, flag->load());
            else
                self->settleFailure(generation, outcome.error());
        }
        promise->finish();
    });
    return task;
}

void ScreenshotController::settleResult(const QUuid& generation, const Result& result, bool cancelled) {
    if (m_generation != generation)
        return;
    if (const auto* output = std::get_if<ArchiveOutput>(&result)) {
        // Written and committed: reported even when the job was cancelled or the module went off.
        m_sessionRevision = QUuid::createUuid();
        m_output = *output;
        m_message = QStringLiteral("PNG exported to ") + output->url.toLocalFile() + QStringLiteral(".");
        // If the module is off, `finishJob` then forgets `m_output`, but the message with the path
        // stays.
        return finishJob(generation);
    }
    if (cancelled)
        return settleFailure(generation, failure(ScreenshotEngine::cancellation()));
    // No message is set on this path; the one that `run` emptied stays empty.
    if (!m_enabled || m_terminating || m_clearAfterSettling)
        return finishJob(generation);
    if (const auto* replacement = std::get_if<ScreenshotImage>(&result)) {
        m_image = *replacement;
        m_undo.clear();
        m_redo.clear();
        // Both lists are empty, so nothing is trimmed; the call gives the session its new
        // revision.
        trimHistory();
        m_message = QStringLiteral("Image ready. Select an area to crop or annotate.");
    } else if (const auto* edited = std::get_if<std::pair<ScreenshotImage, ScreenshotImage>>(&result)) {
        // The pair holds the new picture first and its source second. The source must still be the
        // current picture, otherwise Undo would lead back to one that did not come before it.
        if (!m_image || m_image->id != edited->second.id)
            return settleFailure(generation, failure(ScreenshotError::make(E::changed)));
        m_undo.append(edited->second);
        m_redo.clear();
        m_image = edited->first;
        trimHistory();
        m_message = QStringLiteral("Edit applied to the current PNG. Review it before copying or exporting.");
    } else if (const auto* destination = std::get_if<ArchiveDestination>(&result)) {
        m_sessionRevision = QUuid::createUuid();
        m_destination = *destination;
        m_message = QStringLiteral("Destination selected. Export creates a new PNG.");
    } else if (const auto* targets = std::get_if<QList<ScreenshotCaptureTarget>>(&result)) {
        // Listing sources leaves the session revision alone, so a refresh does not turn down a
        // pending Clear.
        m_targets = *targets;
        m_targetsUpdatedAt = QDateTime::currentDateTime();
        m_message = QStringLiteral("Capture sources refreshed. Choose one before capturing.");
    }
    finishJob(generation);
}

void ScreenshotController::settleFailure(const QUuid& generation, const Failure& failed) {
    if (m_generation != generation)
        return;
    // This outlives the job: `canStartWork` answers false from here on, until
    // `keepUnfinishedOutput` drops the path.
    if (failed.cleanupPath)
        m_cleanupIssue = failed.cleanupPath;
    m_message = failed.error.cancelled ? QStringLiteral("Operation cancelled.") : failed.error.message;
    finishJob(generation);
}

void ScreenshotController::finishJob(const QUuid& generation) {
    if (m_generation != generation)
        return;
    m_busy = false;
    m_cancelling = false;
    m_task.reset();
    m_promise.reset();
    m_wakeCountdown.reset();
    if (m_clearAfterSettling || !m_enabled) {
        resetSession();
        m_clearAfterSettling = false;
    }
    publish();
    notifyRuntime();
}

// The message, the output name and an open cleanup issue survive a reset.
void ScreenshotController::resetSession() {
    m_sessionRevision = QUuid::createUuid();
    m_image.reset();
    m_undo.clear();
    m_redo.clear();
    m_destination.reset();
    m_output.reset();
}

// Counts both lists together and leaves the current picture out. Eight undo and three redo
// pictures make 11, over the limit of 10, so the oldest undo picture goes. Three pictures of
// 50,000,000 bytes exceed 134,217,728, so one goes and 100,000,000 remain. A single picture above
// the byte limit is dropped too, and its edit can then no longer be undone.
void ScreenshotController::trimHistory() {
    m_sessionRevision = QUuid::createUuid();
    const auto bytes = [this] {
        qint64 total = 0;
        for (const ScreenshotImage& image : m_undo)
            total += image.png.size();
        for (const ScreenshotImage& image : m_redo)
            total += image.png.size();
        return total;
    };
    while ((m_undo.size() + m_redo.size() > historyImageLimit || bytes() > historyByteLimit)
           && !(m_undo.isEmpty() && m_redo.isEmpty())) {
        // Redo pictures are given up only once no undo picture is left.
        if (!m_undo.isEmpty())
            m_undo.removeFirst();
        else
            m_redo.removeFirst();
    }
}

void ScreenshotController::undo() { stepHistory(m_undo, m_redo, QStringLiteral("Edit undone.")); }

void ScreenshotController::redo() { stepHistory(m_redo, m_undo, QStringLiteral("Edit restored.")); }

// Both lists end with the picture nearest the current one. With A and B in undo and C current, an
// undo leaves A in undo, B current and C in redo; a redo runs the same steps the other way.
void ScreenshotController::stepHistory(QList<ScreenshotImage>& from, QList<ScreenshotImage>& to, const QString& done) {
    if (!canStartWork() || from.isEmpty() || !m_image)
        return;
    to.append(*m_image);
    m_image = from.takeLast();
    trimHistory();
    m_message = done;
    publish();
}

bool ScreenshotController::confirmCaptureAccess() {
    // This does nothing while work cannot start and would leave an old answer, so callers test
    // `canStartWork` first. A true answer also means that `m_capture` is set, which lets them use
    // it without a test.
    refreshCaptureAccess();
    if (m_hasCaptureAccess)
        return true;
    m_message = permissionMessage();
    publish();
    return false;
}

std::optional<ScreenshotController::Task> ScreenshotController::refreshTargets() {
    if (!canStartWork() || !confirmCaptureAccess())
        return std::nullopt;
    std::shared_ptr<ScreenshotCapture> capture = m_capture;
    // The cancel flag is not passed on: a cancelled listing runs to its end and `settleResult`
    // throws the list away.
    return run(QStringLiteral("Finding Capture Sources"), [capture](const Phase&, const ArchiveCancellation&, auto finish) {
        thenQueued(capture->targets(), QCoreApplication::instance(), forwardTo<QList<ScreenshotCaptureTarget>>(finish));
    });
}

std::optional<ScreenshotController::Task>
ScreenshotController::capture(const std::optional<ScreenshotCaptureTarget>& target, int delay, bool showsCursor) {
    if (!canStartWork() || !confirmCaptureAccess())
        return std::nullopt;
    // The delay may be 0 to 30, and the target must equal an entry of the last list in every
    // field, title included. A window listed again under a new title is refused in its old form.
    if (delay < 0 || delay > delayLimit || (target && !m_targets.contains(*target))) {
        m_message = changedMessage();
        publish();
        return std::nullopt;
    }
    std::shared_ptr<ScreenshotCapture> capture = m_capture;
    auto wait = m_waitOneSecond;
    const bool cursor = target.has_value() && showsCursor;
    auto wake = std::make_shared<std::function<void()>>();
    // Still empty here; the first waiting step fills it. With a delay of 0 it stays empty and
    // `cancel` finds nothing to wake.
    m_wakeCountdown = wake;
    return run(QStringLiteral("Preparing Capture"), [capture, wait, wake, target, delay, cursor](const Phase& phase,
                                                                                          const ArchiveCancellation& cancelled,
                                                                                          std::function<void(Outcome)> finish) {
        auto shoot = [capture, target, cursor, phase, cancelled, finish] {
            if (isCancelled(cancelled))
                return finish(std::unexpected(failure(ScreenshotEngine::cancellation())));
            phase(target ? QStringLiteral("Capturing Selected Target") : QStringLiteral("Select an Area · Esc Cancels"));
            capture->capture(target, cursor, cancelled, forwardTo<ScreenshotImage>(finish));
        };
        // The countdown: one second per step, ended at once by a cancellation.
        auto step = std::make_shared<std::function<void(int)>>();
        *step = [step, wait, wake, phase, cancelled, finish, shoot](int left) {
            // A delay of 2 runs this with 2, 1 and 0: two waits, then the capture. A delay of 0
            // captures without waiting. The step holds a pointer to itself, which keeps it alive
            // between ticks; emptying `*step` ends that cycle, and the local `self` keeps the
            // captured values alive until the return.
            if (isCancelled(cancelled) || left == 0) {
                // Dropped first: a tick or a wake that comes after this finds nothing to run.
                const std::function<void(int)> self = std::exchange(*step, nullptr);
                *wake = nullptr;
                if (isCancelled(cancelled))
                    finish(std::unexpected(failure(ScreenshotEngine::cancellation())));
                else
                    shoot();
                return;
            }
            phase(QStringLiteral("Capture starts in %1 seconds").arg(left));
            std::weak_ptr<std::function<void(int)>> next = step;
            *wake = [next] {
                if (auto again = next.lock(); again && *again)
                    (*again)(0);
            };
            wait([next, left] {
                if (auto again = next.lock(); again && *again)
                    (*again)(left - 1);
            });
        };
        (*step)(delay);
    });
}

std::optional<ScreenshotController::Task> ScreenshotController::openImage(const QString& path) {
    std::shared_ptr<ScreenshotEditing> engine = m_engine;
    return run(QStringLiteral("Reading Image"), [engine, path](const Phase&, const ArchiveCancellation& cancelled, auto finish) {
        thenQueued(engine->openImage(path, cancelled), QCoreApplication::instance(), forwardTo<ScreenshotImage>(finish));
    });
}

std::optional<ScreenshotController::Task> ScreenshotController::applyEdit(const ScreenshotEdit& edit, const QUuid& imageID) {
    // The id ties the edit to the picture it was made for; if another picture has become current,
    // the edit is refused instead of landing on that one.
    if (!canStartWork() || !m_image || m_image->id != imageID) {
        m_message = changedMessage();
        publish();
        return std::nullopt;
    }
    std::shared_ptr<ScreenshotEditing> engine = m_engine;
    // This copy travels with the job and comes back as the second half of the result, from where
    // `settleResult` puts it onto the undo list.
    const ScreenshotImage source = *m_image;
    return run(QStringLiteral("Applying Edit"), [engine, source, edit](const Phase&, const ArchiveCancellation& cancelled, auto finish) {
        thenQueued(engine->renderImage(source, edit, cancelled),
            QCoreApplication::instance(), [finish, source](const ScreenshotOutcome& outcome) {
                if (outcome)
                    finish(Result(std::pair{*outcome, source}));
                else
                    finish(std::unexpected(failure(outcome.error())));
            });
    });
}

void ScreenshotController::copy() {
    if (!canStartWork() || !m_image)
        return;
    // A null writer and a failed write end in the same message.
    m_message = m_copyPNG && m_copyPNG(m_image->png)
                    ? QStringLiteral("Current PNG copied.")
                    : QStringLiteral("The PNG could not be copied. The clipboard may have changed; try again.");
    publish();
}

std::optional<ScreenshotController::Task> ScreenshotController::chooseDestination(const QString& folder) {
    std::shared_ptr<ScreenshotEditing> engine = m_engine;
    return run(QStringLiteral("Checking Destination"), [engine, folder](const Phase&, const ArchiveCancellation&, auto finish) {
        thenQueued(engine->captureDestination(folder), QCoreApplication::instance(), forwardTo<ArchiveDestination>(finish));
    });
}

std::optional<ScreenshotController::Task> ScreenshotController::exportPNG() {
    if (!canExport())
        return std::nullopt;
    std::shared_ptr<ScreenshotEditing> engine = m_engine;
    // Picture, folder and name are fixed when the export starts. `setOutputName` still works
    // during the job and affects only a later export.
    const ScreenshotImage image = *m_image;
    const ArchiveDestination destination = *m_destination;
    const QString name = m_outputName;
    return run(QStringLiteral("Exporting PNG"), [engine, image, destination, name](const Phase&,
                                                                                    const ArchiveCancellation& cancelled,
                                                                                    auto finish) {
        thenQueued(engine->exportPNG(image, destination, name, cancelled),
            QCoreApplication::instance(), [finish](const ScreenshotExportOutcome& outcome) {
                // `forwardTo` has no place for a cleanup path, so the failure is built here by
                // hand.
                if (outcome)
                    finish(Result(*outcome));
                else
                    finish(std::unexpected(Failure{outcome.error().error, outcome.error().cleanupPath}));
            });
    });
}

void ScreenshotController::revealOutput() {
    if (!canStartWork() || !m_output || !m_reveal)
        return;
    m_reveal(m_output->url.toLocalFile());
}

void ScreenshotController::clear(const std::optional<QUuid>& expected) {
    if (!canStartWork())
        return;
    // With a revision, the session is cleared only if it has not changed since the caller read
    // that value; an undo in between gives a new one and the Clear is refused. Without a revision
    // it is cleared at once.
    if (!expected || *expected == m_sessionRevision) {
        resetSession();
        m_message = QStringLiteral("Image, edits and Undo history cleared. Exported files stay in place.");
    } else {
        m_message = QStringLiteral("The editing session changed. Review Clear again before discarding it.");
    }
    publish();
}

void ScreenshotController::keepUnfinishedOutput() {
    if (m_busy)
        return;
    // Only the note is dropped, no file is touched; `canStartWork` no longer fails because of it.
    m_cleanupIssue.reset();
    m_message = QStringLiteral("The unfinished output was kept. Review or remove it in the file manager before "
                               "choosing the same name again.");
    publish();
    notifyRuntime();
}

void ScreenshotController::cancel() {
    if (!m_busy)
        return;
    // The session stays busy until the job hands in its outcome; this only marks the request.
    m_cancelling = true;
    if (m_cancelFlag)
        m_cancelFlag->store(true);
    if (m_capture)
        m_capture->cancelArea();
    publish();
    // The flag must be raised by now: the wake runs the step with 0, which would otherwise take
    // the picture. It settles the job before returning, so the cancelling state is published ahead
    // of it.
    if (std::shared_ptr<std::function<void()>> wake = m_wakeCountdown; wake && *wake)
        (*wake)();
}

void ScreenshotController::prepareForQuit() {
    // Set before `cancel`, so that a job settling inside it does not let a listener start another.
    m_terminating = true;
    cancel();
}

void ScreenshotController::cancelForQuit(std::function<void()> done) {
    m_terminating = true;
    cancel();
    std::shared_ptr<ScreenshotCapture> capture = m_capture;
    auto afterArea = [capture, done] {
        if (capture)
            capture->waitForArea(done);
        else
            done();
    };
    // Tested after `cancel`, because a woken countdown has already settled and emptied `m_task`.
    if (!m_task) {
        afterArea();
        return;
    }
    thenQueued(*m_task, QCoreApplication::instance(), afterArea);
}

} // namespace talvorn
