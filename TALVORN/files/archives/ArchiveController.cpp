/*
 * Drives making and extracting archives as a chain of jobs: read the input, check a destination
 * folder, then write the output. Each job goes through startJob, which hands the engine's work to
 * m_job; its end comes back through applyResult or applyFailure, and settleJob closes it. The kind
 * of result decides which state is filled (plan, ZIP contents, other listing, destination or
 * output), and canStart and start look at that state to choose what comes next. A job that would
 * start while m_job can't begin is refused, not queued, so steps that follow each other are
 * chained on the earlier task. Choices that last are kept in the defaults and read back by the
 * constructor.
 */
#include "TALVORN/files/archives/ArchiveController.h"

#include "TALVORN/files/archives/ArchiveEngine.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "platform/defaults/Defaults.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace talvorn {

namespace {

const QString cancelledMessage =
    QStringLiteral("Cancelled. Any unfinished output created by this operation was removed.");
const QString outputGone = QStringLiteral("The completed output is no longer at its original path.");

// Works on the path's text, so the item needn't exist: "/a/b.zip" gives "/a". A relative path is
// resolved against the current folder.
QString parentFolder(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The engine answers with a different type for each operation. This wraps them all in the one
// Result that applyResult takes apart again; a failure passes unchanged.
template <typename Value>
QFuture<ArchiveController::Outcome> asOutcome(QFuture<std::expected<Value, ArchiveFailure>> future)
{
    return thenMapped(std::move(future), [](std::expected<Value, ArchiveFailure> value) -> ArchiveController::Outcome {
        if (!value)
            return std::unexpected(value.error());
        return ArchiveController::Result(std::move(*value));
    });
}

// Missing and wrongly typed values both read as off. The type is compared because QVariant would
// otherwise convert, and a stored text "true" would count as on.
bool boolSetting(const platform::Defaults& defaults, const char* key)
{
    const std::optional<QVariant> value = defaults.value(QString::fromLatin1(key));
    return value && value->typeId() == QMetaType::Bool && value->toBool();
}

} // namespace

ArchiveController::ArchiveController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_defaults(dependencies.defaults)
    , m_engine(std::move(dependencies.engine))
    , m_trashArchive(std::move(dependencies.trashArchive))
    , m_reveal(std::move(dependencies.reveal))
    , m_copyText(std::move(dependencies.copyText))
    , m_exists(dependencies.exists ? std::move(dependencies.exists) : ArchiveItemExists(archiveItemExists))
{
    // Only the stored extract mode changes the member's initial value; a missing, mistyped or
    // unknown text leaves it. Compression below works the same way.
    const std::optional<QVariant> mode = m_defaults.value(QString::fromLatin1(modeKey));
    if (mode && mode->typeId() == QMetaType::QString && mode->toString() == rawValue(ArchiveMode::extract))
        m_mode = ArchiveMode::extract;
    const std::optional<QVariant> compression = m_defaults.value(QString::fromLatin1(compressionKey));
    if (compression && compression->typeId() == QMetaType::QString
        && compression->toString() == rawValue(ArchiveCompression::store))
        m_compression = ArchiveCompression::store;
    m_alwaysFolder = boolSetting(m_defaults, alwaysFolderKey);
    m_trashesArchive = boolSetting(m_defaults, trashAfterKey);
    // Has to follow the reading of the mode, which the default name depends on.
    m_outputName = defaultOutputName(m_mode);
}

ArchiveController::~ArchiveController() = default;

QString ArchiveController::defaultOutputName(ArchiveMode mode)
{
    return mode == ArchiveMode::create ? QStringLiteral("Archive.zip") : QStringLiteral("Extracted Archive");
}

// Only the last suffix counts: "photos.7z" gives "Reading 7Z", "a.tar.gz" gives "Reading GZ", and
// a name without one gives "Reading Archive".
QString ArchiveController::readingTitle(const QString& path)
{
    const QString extension = QFileInfo(path).suffix();
    return QStringLiteral("Reading ") + (extension.isEmpty() ? QStringLiteral("Archive") : extension.toUpper());
}

void ArchiveController::publish()
{
    Q_EMIT stateChanged();
}

// The paths add up over several calls and outlive reset and a change of mode; only the dismissal
// below clears them.
void ArchiveController::noteMovedUnfinishedOutputs(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    m_movedUnfinishedOutputs.append(paths);
    publish();
}

void ArchiveController::dismissMovedUnfinishedOutputs()
{
    if (m_movedUnfinishedOutputs.isEmpty())
        return;
    m_movedUnfinishedOutputs.clear();
    publish();
}

// Kept apart from stateChanged: it is called where the job, the enabled flag or the failure may
// have changed, which is what runtimeState is made from.
void ArchiveController::notifyRuntime()
{
    if (onStateChanged)
        onStateChanged();
}

void ArchiveController::store(const char* key, const QVariant& value)
{
    // A setting that cannot be written leaves the choice in memory; nothing to tell the user.
    (void)m_defaults.setValue(QString::fromLatin1(key), value);
}

// An equal text emits nothing, so a field that writes its text back on stateChanged doesn't start
// a loop.
void ArchiveController::setPassword(const QString& password)
{
    if (m_password == password)
        return;
    m_password = password;
    publish();
}

void ArchiveController::setOutputName(const QString& name)
{
    if (m_outputName == name)
        return;
    m_outputName = name;
    publish();
}

// The new value is in place before the signal, so listeners read it at once. A ZIP being made
// keeps the compression it started with, because start copies it.
void ArchiveController::setCompression(ArchiveCompression compression)
{
    m_compression = compression;
    publish();
    store(compressionKey, rawValue(compression));
}

void ArchiveController::setAlwaysFolder(bool on)
{
    m_alwaysFolder = on;
    publish();
    store(alwaysFolderKey, on);
}

void ArchiveController::setTrashesArchive(bool on)
{
    m_trashesArchive = on;
    publish();
    store(trashAfterKey, on);
}

void ArchiveController::setEnabled(bool on)
{
    m_enabled = on;
    // Turning off drops the inputs at once, but a running job can't be cut short. It is asked to
    // cancel and to clear when it settles, and settleJob then does the full reset.
    if (!on) {
        cancel();
        m_job.clearWhenSettled();
        m_plan.reset();
        m_contents.reset();
        m_other.reset();
        m_destination.reset();
        m_output.reset();
        // With no job running there is no settleJob to come, so the reset happens here.
        if (!m_job.isBusy())
            reset();
    }
    publish();
    notifyRuntime();
}

ModuleRuntimeState ArchiveController::runtimeState() const
{
    return m_job.runtimeState(m_enabled, m_failed);
}

// Refused while a job runs, so a result can't arrive for the mode that was left. The chosen
// destination is kept, since it serves both modes; the input, password and output are not.
void ArchiveController::setMode(ArchiveMode mode)
{
    if (m_job.isBusy() || mode == m_mode)
        return;
    m_mode = mode;
    store(modeKey, rawValue(mode));
    dropInput();
    m_output.reset();
    m_failed = false;
    m_message.reset();
    m_actionMessage.reset();
    m_outputName = defaultOutputName(mode);
    publish();
    notifyRuntime();
}

// m_lastArchive stays, but with m_asksPassword off and the password empty canRetryWithPassword
// can't offer it.
void ArchiveController::dropInput()
{
    m_plan.reset();
    m_contents.reset();
    m_other.reset();
    m_password.clear();
    m_asksPassword = false;
}

// Goes further than setMode by dropping the destination too. The mode, the stored choices and the
// list of moved unfinished outputs are kept.
void ArchiveController::reset()
{
    dropInput();
    m_destination.reset();
    m_output.reset();
    m_job.clearProgress();
    m_actionMessage.reset();
    m_outputName = defaultOutputName(m_mode);
    // A waiting clean-up notice keeps its sentence and the failure beside it.
    if (!m_cleanupIssue) {
        m_message.reset();
        m_failed = false;
    }
    publish();
    Q_EMIT progressChanged();
}

// Only asks. The job stays busy until it settles, and applyFailure then replaces this message with
// the final one. When m_job has nothing to cancel, the state and message are left alone.
void ArchiveController::cancel()
{
    if (!m_job.cancel())
        return;
    m_message = QStringLiteral("Cancelling. Waiting for the operation and any output cleanup to finish.");
    publish();
    notifyRuntime();
}

void ArchiveController::terminate()
{
    m_job.terminate();
    cancel();
}

// True when reading failed for want of a password and there is still no listing. Once a listing
// exists the typed password goes straight to the extraction, and no second read is needed.
bool ArchiveController::canRetryWithPassword() const
{
    return !m_other && !m_contents && m_asksPassword && m_lastArchive && !m_password.isEmpty();
}

// The destination and name are required even when start would only read the archive again with a
// password.
bool ArchiveController::canStart() const
{
    if (!m_enabled || !m_job.canBegin() || !m_destination || outputNameProblem())
        return false;
    if (m_mode == ArchiveMode::create)
        return m_plan.has_value();
    return m_contents || m_other || canRetryWithPassword();
}

std::optional<QString> ArchiveController::outputNameProblem() const
{
    if (archiveOutputName(m_outputName, m_mode == ArchiveMode::create))
        return std::nullopt;
    return QStringLiteral("Use one new name without slashes, reserved metadata names, or a trailing space or period.");
}

std::optional<QString> ArchiveController::outputPath() const
{
    if (!m_destination)
        return std::nullopt;
    const auto name = archiveOutputName(m_outputName, m_mode == ArchiveMode::create);
    if (!name)
        return std::nullopt;
    return pathInFolder(m_destination->path, *name);
}

// The work runs while the controller can still change, for example through setOutputName, so it
// must carry its own copies of what it needs.
std::optional<ArchiveController::Task> ArchiveController::startJob(const QString& title, const QUuid& id, Work work)
{
    if (!m_enabled || !m_job.canBegin())
        return std::nullopt;
    m_job.begin(title, id);
    // The last job's outcome is cleared and announced before the work runs, so an old failure or
    // message isn't shown beside the new job.
    m_failed = false;
    m_message.reset();
    m_actionMessage.reset();
    publish();
    Q_EMIT progressChanged();
    notifyRuntime();
    return m_job.run(this, work, &ArchiveController::progressChanged, &ArchiveController::applyResult,
                     &ArchiveController::applyFailure, &ArchiveController::settleJob);
}

void ArchiveController::applyResult(const Result& result, bool cancelled)
{
    if (const auto* output = std::get_if<ArchiveOutput>(&result)) {
        // Written and committed: it stays reported even when the job was cancelled meanwhile.
        m_output = *output;
        m_message = QStringLiteral("Completed: ") + output->url.path();
        return;
    }
    // A preview or destination that finished after a cancel is thrown away and reported as
    // cancelled. Only a written output, handled above, is worth keeping then.
    if (cancelled) {
        applyFailure(ArchiveError::cancelled());
        return;
    }
    // setEnabled has already dropped the inputs; a late result must not fill them again.
    if (!m_enabled)
        return;
    if (const auto* plan = std::get_if<ArchiveCreatePlan>(&result)) {
        m_plan = *plan;
        m_output.reset();
        m_message = QStringLiteral("Preview ready. Sources will be checked again when you create the ZIP.");
    } else if (const auto* contents = std::get_if<ZIPContents>(&result)) {
        // The ZIP contents and the other listing exclude each other. start tries m_other first, so
        // a listing left from an earlier archive would be extracted instead of this one.
        m_contents = *contents;
        m_other.reset();
        m_asksPassword = false;
        m_output.reset();
        const QString fileName = QFileInfo(contents->name).fileName();
        // Cuts the last suffix only: "photos.zip" gives "photos" and "a.tar.zip" gives "a.tar". A
        // name that starts with its only dot, such as ".zip", stays whole instead of becoming
        // empty.
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        m_outputName = dot > 0 ? fileName.left(dot) : fileName;
        m_message = QStringLiteral("Preview ready. Checksums will be verified while extracting.");
    } else if (const auto* other = std::get_if<OtherArchiveListing>(&result)) {
        m_other = *other;
        m_contents.reset();
        m_output.reset();
        // An encrypted archive can still be listed. canStart accepts the listing without a
        // password, so the message asks for it beforehand.
        m_asksPassword = other->encrypted;
        m_outputName = proposedOtherName(*other);
        m_message = other->encrypted ? QStringLiteral("This archive has a password. Type it before extracting.")
                                     : QStringLiteral("Preview ready. Checksums are verified while extracting.");
    } else if (const auto* destination = std::get_if<ArchiveDestination>(&result)) {
        m_destination = *destination;
        m_message = QStringLiteral("Destination selected. Review the new output name.");
    }
}

// Unless a folder is always wanted, an archive with a single root takes that root's name;
// otherwise the name comes from the archive itself. Taken names are looked for in the folder of
// the listing's first path, the same folder openArchive picks as destination.
QString ArchiveController::proposedOtherName(const OtherArchiveListing& listing) const
{
    QString name;
    if (!m_alwaysFolder) {
        if (const auto root = listing.singleRoot())
            name = root->name;
    }
    if (name.isEmpty())
        name = archiveFolderName(listing.name);
    const QString folder = listing.paths.isEmpty() ? QString() : parentFolder(listing.paths.first());
    return numberedArchiveName(folder, name, m_exists);
}

// A cancellation is told in the message but doesn't count as a failure, so runtimeState isn't
// given one.
void ArchiveController::applyFailure(const ArchiveFailure& failure)
{
    const bool cancelled = failure.isCancellation();
    m_failed = !cancelled;
    if (const OtherArchiveError* other = failure.otherError()) {
        // This is what opens the retry: with no listing, a typed password and a destination, start
        // reads the archive again.
        if (other->kind == OtherArchiveError::Kind::needsPassword || other->kind == OtherArchiveError::Kind::wrongPassword)
            m_asksPassword = true;
        // The sentence asks the user to choose Extract again: that choice is the confirmation.
        if (other->kind == OtherArchiveError::Kind::largeExpansion && m_other)
            m_other->largeExpansionConfirmed = true;
    }
    // The path is remembered apart from the message, so reset keeps both until keepPartialOutput
    // is called.
    if (const ArchiveError* archive = failure.archiveError()) {
        if (archive->kind == ArchiveError::Kind::cleanupIncomplete)
            m_cleanupIssue = archive->path;
    }
    m_message = cancelled ? cancelledMessage : failure.message;
}

// Does the clearing that setEnabled had to put off while the job was busy. Otherwise the job's
// result and message stay.
void ArchiveController::settleJob()
{
    if (m_job.settle() || !m_enabled)
        reset();
    publish();
    notifyRuntime();
}

// Answers none in extract mode, or when startJob refuses. The work holds the engine and a copy of
// the paths, so it doesn't touch the controller.
std::optional<ArchiveController::Task> ArchiveController::load(const QStringList& paths)
{
    if (m_mode == ArchiveMode::extract)
        return std::nullopt;
    std::shared_ptr<ArchiveEngine> engine = m_engine;
    return startJob(QStringLiteral("Reading Source Preview"), QUuid::createUuid(),
                    [engine, paths](const ArchiveCancellation& cancellation, const ArchiveProgressHandler&) {
                        return asOutcome(engine->capturePlan(paths, cancellation));
                    });
}

std::optional<ArchiveController::Task> ArchiveController::loadBesideOriginals(const QStringList& paths)
{
    std::optional<Task> loading = load(paths);
    // A destination already chosen is left alone, and an empty list has no first path to take a
    // folder from.
    if (!loading || paths.isEmpty() || m_destination)
        return loading;
    const QString folder = parentFolder(paths.first());
    QPointer<ArchiveController> self(this);
    // The destination's check follows the read, as a job of its own; the task answered is the read's.
    thenQueued(*loading, fileJobContinuationContext(), [self, folder] {
        // Checked again because the read took time: meanwhile the controller may be gone, a
        // destination chosen or the mode changed.
        if (self && !self->m_destination && self->m_mode == ArchiveMode::create)
            self->chooseDestination(folder);
    });
    return loading;
}

std::optional<ArchiveController::Task> ArchiveController::loadArchive(const QString& path)
{
    if (m_mode == ArchiveMode::create)
        return std::nullopt;
    // Remembered before the read starts, so a read that fails for a missing password can be tried
    // again by start.
    m_lastArchive = path;
    const std::optional<QString> password = m_password.isEmpty() ? std::nullopt : std::optional<QString>(m_password);
    std::shared_ptr<ArchiveEngine> engine = m_engine;
    // Decided by the name alone, in any letter case: "Photos.ZIP" takes the ZIP path.
    const bool zip = QFileInfo(path).suffix().toLower() == QStringLiteral("zip");
    return startJob(readingTitle(path), QUuid::createUuid(),
                    [engine, path, password, zip](const ArchiveCancellation& cancellation,
                                                  const ArchiveProgressHandler&) -> QFuture<Outcome> {
                        if (!zip)
                            return asOutcome(engine->readOther(path, password, cancellation));
                        // Our own reader first; what it refuses (a password-protected ZIP among them) is
                        // listed by the other-format reader, whose error is the one shown.
                        // The fallback starts on the main thread: a continuation on the engine's thread
                        // must not own the engine, whose last owner would wait there for its own thread.
                        std::weak_ptr<ArchiveEngine> weakEngine = engine;
                        // The callback answers with a future itself, for the second read, so the
                        // nested future is flattened into the one outcome the job waits for.
                        return thenUnwrapped(thenQueued(engine->readZIP(path, cancellation), fileJobContinuationContext(),
                                          [weakEngine, path, password, cancellation](std::expected<ZIPContents, ArchiveFailure> read) {
                                              if (read)
                                                  return QtFuture::makeReadyFuture<Outcome>(Result(std::move(*read)));
                                              // If the engine went away between the two reads, the
                                              // job ends as cancelled, which shows no failure.
                                              const std::shared_ptr<ArchiveEngine> engine = weakEngine.lock();
                                              if (!engine)
                                                  return QtFuture::makeReadyFuture<Outcome>(
                                                      std::unexpected(ArchiveFailure(ArchiveError::cancelled())));
                                              return asOutcome(engine->readOther(path, password, cancellation));
                                          }));
                    });
}

// The engine's check takes no cancellation, so a cancelled one still runs to its end and
// applyResult drops what it found.
ArchiveController::Work ArchiveController::checkDestination(const QString& folder) const
{
    std::shared_ptr<ArchiveEngine> engine = m_engine;
    return [engine, folder](const ArchiveCancellation&, const ArchiveProgressHandler&) {
        return asOutcome(engine->captureDestination(folder));
    };
}

std::optional<ArchiveController::Task> ArchiveController::chooseDestination(const QString& folder)
{
    return startJob(QStringLiteral("Checking Destination"), QUuid::createUuid(), checkDestination(folder));
}

void ArchiveController::openArchive(const QString& path)
{
    if (!m_enabled || m_job.isBusy())
        return;
    // setMode returns early when the mode is already extract, so reset is still needed to clear
    // the previous archive, its password and the destination.
    setMode(ArchiveMode::extract);
    reset();
    notifyRuntime();
    const QString folder = parentFolder(path);
    // Stands only until the read succeeds; applyResult then sets the name from the contents. After
    // a failed read it remains.
    setOutputName(numberedArchiveName(folder, archiveFolderName(QFileInfo(path).fileName()), m_exists));
    // The destination is checked once the archive's read has settled, whatever its outcome.
    QPointer<ArchiveController> self(this);
    auto thenDestination = [self, folder] {
        if (self)
            self->chooseDestination(folder);
    };
    // Both are jobs, and a destination check started now would be refused while the read runs. If
    // the read didn't start, the folder is tried right away.
    if (std::optional<Task> reading = loadArchive(path))
        thenQueued(*reading, fileJobContinuationContext(), thenDestination);
    else
        thenDestination();
}

std::optional<ArchiveController::Task> ArchiveController::start()
{
    if (!canStart() || !m_destination)
        return std::nullopt;
    // Everything the job uses is copied here, so a name, password or option changed while it runs
    // affects only the next one.
    const QUuid id = QUuid::createUuid();
    const std::shared_ptr<ArchiveEngine> engine = m_engine;
    const ArchiveDestination destination = *m_destination;
    const QString name = m_outputName;
    if (m_mode == ArchiveMode::create) {
        if (!m_plan)
            return std::nullopt;
        const ArchiveCompression compression = m_compression;
        return startJob(QStringLiteral("Creating ZIP"), id,
                        [engine, plan = *m_plan, destination, name, compression](const ArchiveCancellation& cancellation,
                                                                                  const ArchiveProgressHandler& progress) {
                            return asOutcome(engine->createZIP(plan, destination, name, compression, progress, cancellation));
                        });
    }
    // This task only reads the archive again; nothing is extracted. Once the listing has arrived,
    // start has to be called a second time.
    if (canRetryWithPassword())
        return loadArchive(*m_lastArchive);
    if (m_other) {
        const std::optional<QString> password = m_password.isEmpty() ? std::nullopt : std::optional<QString>(m_password);
        const bool smartFolder = !m_alwaysFolder;
        const bool trashes = m_trashesArchive;
        QPointer<ArchiveController> self(this);
        return startJob(QStringLiteral("Extracting ") + m_other->format, id,
                        [engine, listing = *m_other, password, destination, name, smartFolder, trashes,
                         self](const ArchiveCancellation& cancellation, const ArchiveProgressHandler& progress) {
                            // The follow-up is queued because it uses the controller, which must
                            // not be touched from the engine's thread. If the controller is gone,
                            // the archive isn't trashed but the output is still passed on.
                            return thenQueued(
                                engine->extractOther(listing, password, destination, name, smartFolder, progress, cancellation),
                                fileJobContinuationContext(),
                                [self, listing, trashes](std::expected<ArchiveOutput, ArchiveFailure> output) -> Outcome {
                                    if (!output)
                                        return std::unexpected(output.error());
                                    // Only after every entry was written, committed and checked.
                                    if (trashes && self && self->m_trashArchive)
                                        self->m_trashArchive(listing);
                                    return Result(std::move(*output));
                                });
                        });
    }
    // Reached only for a ZIP that our own reader could list, so no password is handed over.
    if (m_contents) {
        return startJob(QStringLiteral("Extracting ZIP"), id,
                        [engine, contents = *m_contents, destination, name](const ArchiveCancellation& cancellation,
                                                                            const ArchiveProgressHandler& progress) {
                            return asOutcome(engine->extractZIP(contents, destination, name, progress, cancellation));
                        });
    }
    return std::nullopt;
}

// Clears the notice that reset leaves standing. Only the controller's state changes; the file on
// disk isn't touched.
void ArchiveController::keepPartialOutput()
{
    m_cleanupIssue.reset();
    m_message.reset();
    m_failed = false;
    publish();
    notifyRuntime();
}

void ArchiveController::revealOutput()
{
    // The output is looked for at each call, since it can have been moved or deleted after the
    // job. The answer goes to m_actionMessage, so the job's own message stays.
    if (!m_output || !m_exists(m_output->url.path())) {
        m_actionMessage = outputGone;
    } else {
        if (m_reveal)
            m_reveal(m_output->url.path());
        m_actionMessage = QStringLiteral("Asked the file manager to reveal the current item at the output path.");
    }
    publish();
}

void ArchiveController::copyOutputPath()
{
    if (!m_output)
        return;
    // Without a copy function nothing can be copied, and the user is told the same as when copying
    // fails.
    const bool copied = m_copyText && m_copyText(m_output->url.path());
    m_actionMessage = copied ? QStringLiteral("Output path copied.")
                             : QStringLiteral("The output path could not be copied. Try again.");
    publish();
}

} // namespace talvorn
