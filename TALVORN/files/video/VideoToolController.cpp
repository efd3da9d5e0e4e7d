/*
 * Runs the video tool's jobs one at a time: reading files, preparing them, checking a destination
 * and exporting. Each job method checks its gate, copies what the engine needs into a closure and
 * hands it to runJob; the result returns through the hooks given to Runner, where applyResult
 * stores it and picks the message. Inputs lead to a preview, and a current preview within its
 * limits plus a destination allows an export. Playback of a prepared video shares the same gate,
 * so it and a job exclude each other. A preparation can also be reported to Task Monitor.
 */
#include "TALVORN/files/video/VideoToolController.h"

#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/FilePreviewSchedule.h"
#include "TALVORN/files/video/VideoToolEngine.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/defaults/Defaults.h"

#include <QFileInfo>

namespace talvorn {

namespace {

// Only an ArchiveError can stand for a cancel; any other error in the variant counts as a real
// failure.
bool isCancellation(const VideoToolFailure& failure)
{
    const auto* archive = std::get_if<ArchiveError>(&failure);
    return archive && archive->isCancellation();
}

// The engine's futures each carry their own value type. Turning them into one Outcome lets all
// four jobs go through the same Work signature.
template <typename Value>
QFuture<VideoToolController::Outcome> asOutcome(QFuture<std::expected<Value, VideoToolFailure>> future)
{
    return asFileToolOutcome<VideoToolController::Outcome>(std::move(future));
}

// The message is taken from whichever error the failure holds; the ArchiveError pointer is null
// for the other kinds.
FileToolFailureFacts factsOf(const VideoToolFailure& failure)
{
    return {isCancellation(failure), std::get_if<ArchiveError>(&failure),
            std::visit([](const auto& error) { return error.message; }, failure)};
}

VideoPreparationPreferences storedPreferences(const platform::Defaults& defaults)
{
    // A missing value, one of another type and bytes that don't decode all fall back to the
    // default preferences. setTaskTracking stores a QByteArray, so both sides have to keep that
    // type.
    const std::optional<QVariant> value = defaults.value(QString::fromLatin1(VideoPreparationPreferences::key));
    if (!value || value->typeId() != QMetaType::QByteArray)
        return {};
    return VideoPreparationPreferences::decode(value->toByteArray()).value_or(VideoPreparationPreferences{});
}

} // namespace

// The hooks given to Runner capture `this` while the controller's own members are not built yet,
// so they may only be called once construction is over. `dependencies` is moved from piece by
// piece, each piece once. m_taskPreferences is read through m_defaults, so m_defaults has to be
// declared before it.
VideoToolController::VideoToolController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , Runner(this,
            {.cancelling = QStringLiteral("Cancelling. Waiting for the video operation and its cleanup to finish."),
             .cancelled = QStringLiteral("Cancelled. Temporary files and unfinished output created by this operation were removed."),
             .revealed = QStringLiteral("Asked the file manager to reveal the output folder."),
             .outputGone = QStringLiteral("The completed folder is no longer at its original path."),
             .outputName = defaultOutputName()},
            {.applied = [this](const Result& result, bool cancelled) { applyResult(result, cancelled); },
             .failing = [this](const VideoToolFailure& failure) { finishReport(false, failure); },
             .dropped = [this] {
                 // The files, the preview made from them and the destination are dropped together;
                 // the options stay until `cleared` resets them.
                 m_inputs.clear();
                 m_preview.reset();
                 m_destination.reset();
             },
             .cleared = [this] { m_options = VideoToolOptions{}; },
             .stopping = [this] {
                 if (m_playback->isActive())
                     m_playback->close();
             },
             .describe = factsOf,
             .reveal = std::move(dependencies.reveal),
             .copyText = std::move(dependencies.copyText)})
    , m_defaults(dependencies.defaults)
    , m_engine(std::move(dependencies.engine))
    , m_playback(std::move(dependencies.playback))
    , m_tracker(std::move(dependencies.tracker))
    , m_taskPreferences(storedPreferences(m_defaults))
{
    // The playback object holds this callback and could call it after the controller is gone, so
    // it goes through a guarded pointer instead of a bare `this`.
    QPointer<VideoToolController> self(this);
    m_playback->onStateChanged = [self] {
        if (!self)
            return;
        // A cleanup issue is taken over before publishing, so whoever reacts to the change already
        // sees it.
        if (const std::optional<QString>& issue = self->m_playback->cleanupIssue(); issue && !issue->isEmpty())
            self->holdCleanupIssue(*issue);
        self->publish();
        self->notifyRuntime();
    };
}

VideoToolController::~VideoToolController()
{
    // The callback is taken off first, so that nothing playback does while the members are torn
    // down comes back into a half-destroyed controller.
    if (m_playback)
        m_playback->onStateChanged = {};
}

void VideoToolController::setOptions(const VideoToolOptions& options)
{
    // Equal options publish nothing. A change leaves the preview in place; isPreviewCurrent
    // compares it with the options whenever it is asked.
    if (m_options == options)
        return;
    m_options = options;
    publish();
}

ModuleRuntimeState VideoToolController::runtimeState() const
{
    // An open playback makes the tool active even when no job runs.
    if (m_playback->isActive())
        return ModuleRuntimeState::active;
    return Runner::runtimeState();
}

bool VideoToolController::canStartJob() const
{
    return isEnabled() && canReceiveFiles();
}

// The loosest of the gates: it doesn't ask whether the tool is enabled. canStartJob adds that,
// canPrepare adds files and valid options, and canExport adds the preview, destination and name,
// so a condition put here tightens them all.
bool VideoToolController::canReceiveFiles() const
{
    return job().canBegin() && !m_playback->isActive() && !cleanupIssue();
}

bool VideoToolController::canPrepare() const
{
    return canStartJob() && !m_inputs.isEmpty() && !m_options.validationMessage();
}

bool VideoToolController::isPreviewCurrent() const
{
    return isPreviewOf(m_preview, m_inputs, m_options);
}

bool VideoToolController::canExport() const
{
    // The order matters: isPreviewCurrent has to be false without a preview, because m_preview is
    // dereferenced right after it.
    return canPrepare() && isPreviewCurrent() && m_preview->fitsLimits() && m_destination && !outputNameIssue();
}

std::optional<QString> VideoToolController::outputNameIssue() const
{
    return outputFolderNameIssue();
}

std::optional<QString> VideoToolController::outputPath() const
{
    return outputFolderPath(m_destination);
}

// The way every job starts; it returns nothing when the gate is closed. Only prepare asks for
// tracking, and a tracker that is off or fails just leaves a note, so the job itself goes on.
std::optional<VideoToolController::Task> VideoToolController::runJob(const QString& title, bool tracked, Work work)
{
    if (!canStartJob())
        return std::nullopt;
    return run(title, work, [this, tracked] {
        // Forgets an earlier job's report id, so this job's result can't be reported under it.
        m_report.reset();
        if (!tracked || !m_taskPreferences.enabled)
            return;
        // The callables are tested before isOn is called, because an empty one must not be.
        if (!m_tracker.isOn || !m_tracker.start || !m_tracker.isOn()) {
            setTrackingIssue(QStringLiteral("This preparation is not tracked because Task Monitor is off."));
        } else if (auto started = m_tracker.start(m_taskPreferences.keepAwake); started) {
            m_report = *started;
        } else {
            setTrackingIssue(QStringLiteral("This preparation is not tracked. ") + started.error());
        }
    });
}

std::optional<VideoToolController::Task> VideoToolController::load(const QStringList& paths)
{
    // Checked here as well as in runJob, so that a refused load leaves the preview and the last
    // output as they were.
    if (!canStartJob())
        return std::nullopt;
    m_preview.reset();
    clearOutput();
    // The closure holds its own share of the engine, which keeps the engine alive for the work
    // even if the controller goes first.
    std::shared_ptr<VideoToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Reading Videos"), false,
                  [engine, paths](const ArchiveCancellation& cancellation, const VideoToolProgress& progress) {
                      return asOutcome(engine->load(paths, progress, cancellation));
                  });
}

std::optional<VideoToolController::Task> VideoToolController::prepare()
{
    if (!canPrepare())
        return std::nullopt;
    // The old preview goes before the new one is made, so a preparation that fails leaves nothing
    // to export.
    m_preview.reset();
    std::shared_ptr<VideoToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Preparing Videos"), true,
                  [engine, inputs = m_inputs, options = m_options](const ArchiveCancellation& cancellation,
                                                                  const VideoToolProgress& progress) {
                      return asOutcome(engine->prepare(inputs, options, progress, cancellation));
                  });
}

std::optional<VideoToolController::Task> VideoToolController::checkDestination(const QString& folder)
{
    std::shared_ptr<VideoToolEngine> engine = m_engine;
    // The check takes neither progress nor cancellation. A cancel during it takes effect in
    // applyResult, which then discards the folder.
    return runJob(QStringLiteral("Checking Destination"), false,
                  [engine, folder](const ArchiveCancellation&, const VideoToolProgress&) {
                      return asOutcome(engine->captureDestination(folder));
                  });
}

std::optional<VideoToolController::Task> VideoToolController::exportPreview()
{
    if (!canExport())
        return std::nullopt;
    std::shared_ptr<VideoToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Exporting Videos"), false,
                  [engine, preview = *m_preview, destination = *m_destination,
                   name = outputName()](const ArchiveCancellation& cancellation, const VideoToolProgress& progress) {
                      return asOutcome(engine->exportPreview(preview, destination, name, progress, cancellation));
                  });
}

// Stops in a fixed order: the running job is told to end and waited for, then an open playback is
// closed, then `done` is called. With neither running, `done` is called before this returns. It is
// also called if the controller is gone by then, so quitting isn't left waiting.
void VideoToolController::cancelForQuit(std::function<void()> done)
{
    Runner::terminate();
    QPointer<VideoToolController> self(this);
    auto closePreview = [self, done] {
        if (!self || !self->m_playback->isActive()) {
            if (done)
                done();
            return;
        }
        thenQueued(self->m_playback->close(), fileJobContinuationContext(), [done] {
            if (done)
                done();
        });
    };
    if (std::optional<Task> running = job().task())
        thenQueued(*running, fileJobContinuationContext(), closePreview);
    else
        closePreview();
}

void VideoToolController::finishReport(bool targetMet, const std::optional<VideoToolFailure>& failure)
{
    // Taking the id out makes the report a one-time matter: a second call for the same job finds
    // none and does nothing. Untracked jobs leave here too.
    const std::optional<QUuid> id = std::exchange(m_report, std::nullopt);
    if (!id || !m_tracker.report)
        return;
    Tracker::State state = Tracker::State::completed;
    QString note;
    // A missed size target still counts as completed, since the preparation itself ran to its end;
    // only the note differs.
    if (!failure) {
        note = targetMet ? QStringLiteral("Videos are prepared. Review and export them in Video Tools.")
                         : QStringLiteral("Preparation finished, but the size target was not met. Review Video Tools; "
                                          "export is unavailable.");
    } else if (isCancellation(*failure)) {
        state = Tracker::State::cancelled;
        note = QStringLiteral("Video preparation was cancelled and its temporary files were removed.");
    } else {
        state = Tracker::State::failed;
        note = QStringLiteral("Video preparation failed. Open Video Tools to review the error and any unfinished files.");
    }
    if (m_tracker.report(*id, state, note) == Tracker::Reported::failed)
        setTrackingIssue(QStringLiteral("The preparation result could not be reported to Task Monitor. Review it in Video Tools."));
}

// The order of the checks decides what survives. A finished export is always taken, any other
// result is discarded after a cancel, a preparation is reported next, and only then does a
// disabled tool stop the result from being stored.
void VideoToolController::applyResult(const Result& result, bool cancelled)
{
    if (const auto* output = std::get_if<ArchiveOutput>(&result)) {
        // Committed: the export stands even when a cancel or the switch came meanwhile.
        complete(*output, QStringLiteral("Export completed: %1 %2.")
                                    .arg(output->fileCount)
                                    .arg(output->fileCount == 1 ? QStringLiteral("video") : QStringLiteral("videos")));
        return;
    }
    if (cancelled) {
        fail(ArchiveError::cancelled());
        return;
    }
    // Reported before the enabled check, so that a tracked preparation is closed in Task Monitor
    // even if the tool was switched off meanwhile.
    if (const auto* preview = std::get_if<VideoToolPreview>(&result))
        finishReport(preview->fitsLimits(), std::nullopt);
    if (!isEnabled())
        return;
    if (const auto* inputs = std::get_if<QList<VideoToolInput>>(&result)) {
        m_inputs = *inputs;
        setMessage(QStringLiteral("Videos selected. Choose a format and preset, then prepare the videos."));
    } else if (const auto* preview = std::get_if<VideoToolPreview>(&result)) {
        // A preview that misses the target is stored as well, so that its results can be looked
        // at; canExport refuses it through fitsLimits.
        m_preview = *preview;
        setMessage(preview->fitsLimits()
                             ? QStringLiteral("Videos prepared. Review their sizes, dimensions and audio before exporting.")
                             : QStringLiteral("The target was not met. Increase it or permit a smaller preset, then "
                                              "prepare again. Export is unavailable."));
    } else if (const auto* destination = std::get_if<ArchiveDestination>(&result)) {
        m_destination = *destination;
        setMessage(QStringLiteral("Destination selected. Export creates a new folder."));
    }
}

void VideoToolController::removeInput(const QUuid& id)
{
    if (!canStartJob())
        return;
    m_inputs.removeIf([&](const VideoToolInput& input) { return input.id() == id; });
    // The preview covered the removed file too, so it no longer fits the list. It is dropped even
    // when no input has this id.
    m_preview.reset();
    say(std::nullopt, false);
}

void VideoToolController::playPrepared(const QUuid& id)
{
    // The gate is closed while playback is active, so a second video can't be opened over the
    // first.
    if (!canStartJob() || !isPreviewCurrent())
        return;
    for (const VideoToolResult& result : m_preview->results) {
        if (result.id() == id) {
            // The format comes from the options the preview was made with, as it has to describe
            // the prepared file. An id that matches no result opens nothing.
            m_playback->open(result, m_preview->options.format);
            return;
        }
    }
}

void VideoToolController::dismissCleanupIssue()
{
    // Playback's issue is cleared first; otherwise the next state change would read it again and
    // bring back the one just dismissed.
    m_playback->clearCleanupIssue();
    Runner::dismissCleanupIssue();
}

// Takes on the new preferences only when reading them back gives the same bytes, which is why the
// result of setValue can be ignored. If they differ, the old preferences stay in force and an
// issue is shown, so a running session never follows a setting that was not stored.
void VideoToolController::setTaskTracking(bool enabled, bool keepAwake)
{
    // Nothing is stored any more once the tool is shutting down.
    if (job().isTerminating())
        return;
    const VideoPreparationPreferences wanted{1, enabled, keepAwake};
    const QByteArray bytes = wanted.encoded();
    const QString key = QString::fromLatin1(VideoPreparationPreferences::key);
    (void)m_defaults.setValue(key, bytes);
    const std::optional<QVariant> back = m_defaults.value(key);
    if (back && back->typeId() == QMetaType::QByteArray && back->toByteArray() == bytes)
        m_taskPreferences = wanted;
    else
        setTrackingIssue(QStringLiteral("Video tracking preferences could not be saved. Try again."));
    publish();
}

} // namespace talvorn
