/*
 * Holds the image tool's state and turns each command into a job for the engine. A command tests
 * its preconditions, copies the state it needs into the work and hands it to the runner, and
 * applyResult later stores the outcome by its type. Pictures must be loaded before a preview can
 * be prepared, and an export also needs a destination and a preview that matches the present
 * pictures and options. The automatic path takes the same steps, one per call: first the
 * destination, then a delayed preview.
 */
#include "TALVORN/files/imagetools/ImageToolController.h"

#include "TALVORN/files/imagetools/ImageToolEngine.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "platform/defaults/Defaults.h"

#include <QDir>
#include <QFileInfo>

namespace talvorn {

namespace {

// Widens an engine call's own result type to the shared outcome, so that applyResult can receive
// every kind of job and tell them apart by the variant's type.
template <typename Value>
QFuture<ImageToolController::Outcome> asOutcome(QFuture<std::expected<Value, ImageToolFailure>> future)
{
    return asFileToolOutcome<ImageToolController::Outcome>(std::move(future));
}

// Nullopt means that nothing is stored under the key. A record of an unusable type still gives a
// value, which lets saveOptions tell "absent" from "unreadable" and keep a recovery copy only of
// the latter.
std::optional<QByteArray> storedOptions(const platform::Defaults& defaults)
{
    const std::optional<QVariant> value = defaults.value(QString::fromLatin1(ImageToolController::optionsKey));
    if (!value)
        return std::nullopt;
    if (value->typeId() == QMetaType::QByteArray)
        return value->toByteArray();
    if (value->typeId() == QMetaType::QString)
        return value->toString().toUtf8();
    return QByteArray(); // of another type: never decodes
}

} // namespace

// The runner is a base, so it is built before the members; its callbacks may capture `this` but
// must not run during construction. m_options reads m_defaults, so m_defaults has to stay declared
// before it.
ImageToolController::ImageToolController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , Runner(this,
             {.cancelling = QStringLiteral("Cancelling. Waiting for the current image and any output cleanup to finish."),
              .outputName = defaultOutputName()},
            {.applied = [this](const Result& result, bool cancelled) { applyResult(result, cancelled); },
             .dropped = [this] {
                 // The options are not dropped with the pictures, preview and destination.
                 m_inputs.clear();
                 m_preview.reset();
                 m_destination.reset();
             },
             .reveal = std::move(dependencies.reveal),
             .copyText = std::move(dependencies.copyText)})
    , m_defaults(dependencies.defaults)
    , m_engine(std::move(dependencies.engine))
    , m_options(ImageToolOptions::fromStored(storedOptions(m_defaults)))
{
}

ImageToolController::~ImageToolController() = default;

void ImageToolController::setOptions(const ImageToolOptions& options)
{
    if (m_options == options)
        return;
    // The old preview is left in place; isPreviewCurrent is given the new options and decides
    // whether it still counts.
    m_options = options;
    publish();
}

std::optional<ImageToolController::Task> ImageToolController::runJob(const QString& title, Work work)
{
    return run(title, work);
}

std::optional<ImageToolController::Task> ImageToolController::load(const QStringList& paths)
{
    // The work holds its own reference to the engine and not `this`, so the engine outlives the
    // controller if a job is still running.
    std::shared_ptr<ImageToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Reading Images"),
                  [engine, paths](const ArchiveCancellation& cancellation, const ImageToolProgress& progress) {
                      return asOutcome(engine->readInputs(paths, progress, cancellation));
                  });
}

std::optional<ImageToolController::Task> ImageToolController::chooseDestination(const QString& folder)
{
    std::shared_ptr<ImageToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Checking Destination"),
                  [engine, folder](const ArchiveCancellation&, const ImageToolProgress&) {
                      return asOutcome(engine->captureDestination(folder));
                  });
}

std::optional<ImageToolController::Task> ImageToolController::preparePreview()
{
    if (!canPreparePreview())
        return std::nullopt;
    // Reset only after the guard, so a refused call keeps the preview it had. From here until the
    // new one arrives, canExport is false.
    m_preview.reset();
    std::shared_ptr<ImageToolEngine> engine = m_engine;
    // Pictures and options are copied at the start. Options changed while the job runs do not
    // reach it, so its preview may no longer be current when it arrives.
    return runJob(QStringLiteral("Preparing Preview"),
                  [engine, inputs = m_inputs, options = m_options](const ArchiveCancellation& cancellation,
                                                                  const ImageToolProgress& progress) {
                      return asOutcome(engine->preparePreview(inputs, options, progress, cancellation));
                  });
}

std::optional<ImageToolController::Task> ImageToolController::exportPreview()
{
    if (!canExport() || !m_preview || !m_destination)
        return std::nullopt;
    std::shared_ptr<ImageToolEngine> engine = m_engine;
    auto task = runJob(QStringLiteral("Exporting Images"),
                       [engine, preview = *m_preview, destination = *m_destination,
                        name = outputName()](const ArchiveCancellation& cancellation, const ImageToolProgress& progress) {
                           return asOutcome(engine->exportPreview(preview, destination, name, progress, cancellation));
                       });
    // Only the job that writes the output is tracked.
    if (task)
        startExportTracking(trackExport);
    return task;
}

QStringList ImageToolController::outputFiles() const
{
    if (!output())
        return {};
    // Without recorded names, or when the output is not a folder, the output's own path stands in
    // for the list.
    if (!output()->directory || m_outputFiles.isEmpty())
        return {output()->url.toLocalFile()};
    return m_outputFiles;
}

// The order of the tests matters: a written output is recorded first, even if the job was
// cancelled or the tool was switched off, because its files exist. Other results of a cancelled
// job are discarded, leaving the earlier pictures or destination as they were.
void ImageToolController::applyResult(const Result& result, bool cancelled)
{
    if (const auto* output = std::get_if<ArchiveOutput>(&result)) {
        // Committed: the output stands even when the job was cancelled meanwhile.
        m_outputFiles.clear();
        // A job holds the tool busy, so the preview is still the one that was written.
        if (output->directory && m_preview)
            for (const ImageToolResult& written : m_preview->results)
                m_outputFiles.append(QDir(output->url.toLocalFile()).filePath(written.name));
        complete(*output, QStringLiteral("Export completed: %1 %2.")
                                    .arg(output->fileCount)
                                    .arg(output->fileCount == 1 ? QStringLiteral("image") : QStringLiteral("images")));
        return;
    }
    if (cancelled) {
        fail(ImageToolError::cancelled());
        return;
    }
    if (!isEnabled())
        return;
    if (const auto* inputs = std::get_if<QList<ImageToolInput>>(&result)) {
        // The new list replaces the old one, so a caller that adds pictures must load the earlier
        // paths again too. The destination stays.
        m_inputs = *inputs;
        m_preview.reset();
        clearOutput();
        setMessage(QStringLiteral("Images selected. Choose output settings and prepare a preview."));
    } else if (const auto* preview = std::get_if<ImageToolPreview>(&result)) {
        // A preview that misses the size limit is stored as well, so it can be shown; canExport
        // refuses it through meetsTarget.
        m_preview = *preview;
        setMessage(preview->meetsTarget()
                        ? QStringLiteral("Preview ready. Review every image before export.")
                        : QStringLiteral("Closest we could get. Review the dimensions and quality; raise the limit or "
                                         "choose another format to save."));
    } else if (const auto* destination = std::get_if<ArchiveDestination>(&result)) {
        m_destination = *destination;
        setMessage(QStringLiteral("Destination selected. Export creates a new folder."));
    }
}

void ImageToolController::removeInput(const QUuid& id)
{
    if (job().isBusy())
        return;
    // The preview is dropped even when no picture has this id.
    m_inputs.removeIf([&](const ImageToolInput& input) { return input.id() == id; });
    m_preview.reset();
    say(std::nullopt, false);
}

void ImageToolController::saveOptions()
{
    if (!m_options.isValid())
        return;
    const QString key = QString::fromLatin1(optionsKey);
    // A stored record this version cannot read is kept aside once before it is written over.
    if (const std::optional<QByteArray> stored = storedOptions(m_defaults);
        stored && !ImageToolOptions::decode(*stored)) {
        const QString recoveryKey = key + QStringLiteral(".recovery");
        // An existing recovery copy is never overwritten, so the first unreadable record survives
        // later ones. The raw value is copied, not the converted bytes, which keeps its stored
        // type.
        if (!m_defaults.value(recoveryKey))
            (void)m_defaults.setValue(recoveryKey, *m_defaults.value(key));
    }
    // A setting that cannot be written leaves the options in memory; nothing to tell the user.
    (void)m_defaults.setValue(key, m_options.encoded());
}

bool ImageToolController::canPreparePreview() const
{
    return canBegin() && !m_inputs.isEmpty() && m_options.isValid();
}

bool ImageToolController::isPreviewCurrent() const
{
    return isPreviewOf(m_preview, m_inputs, m_options);
}

bool ImageToolController::canExport() const
{
    // m_preview is dereferenced only after isPreviewCurrent has held, so keep this order.
    return canPreparePreview() && isPreviewCurrent() && m_preview->meetsTarget() && m_destination && !outputNameIssue();
}

std::optional<QString> ImageToolController::outputNameIssue() const
{
    return outputFolderNameIssue();
}

std::optional<QString> ImageToolController::plannedOutputPath() const
{
    return outputFolderPath(m_destination);
}

QString ImageToolController::freeOutputName(const QString& folder)
{
    const QDir dir(folder);
    QString name = defaultOutputName();
    // Numbering starts at 2: with "Converted Images" and "Converted Images 2" taken, the result is
    // "Converted Images 3". The name ending in 999 is returned without a test, and no name is
    // reserved.
    for (int index = 2; index <= 999 && QFileInfo::exists(dir.filePath(name)); ++index)
        name = defaultOutputName() + QLatin1Char(' ') + QString::number(index);
    return name;
}

// Identifies one attempt by the picture ids in list order plus the encoded options, so a change to
// either permits a new automatic preview.
QString ImageToolController::attemptKey() const
{
    QStringList parts;
    for (const ImageToolInput& input : m_inputs)
        parts.append(input.id().toString(QUuid::WithoutBraces));
    parts.append(QString::fromUtf8(m_options.encoded()));
    return parts.join(QLatin1Char(' '));
}

void ImageToolController::scheduleAutomaticPreview()
{
    // Stopping first makes every call restart the wait, and cancels a pending one when a condition
    // below no longer holds.
    m_schedule.stop();
    if (m_heldByRecipe || !isEnabled() || job().isBusy() || m_inputs.isEmpty() || cleanupIssue())
        return;
    if (!m_destination) {
        // Checked once per folder: a folder the output rules refuse is not asked about again and
        // again; the user chooses another one in the save bar.
        const QString folder = QFileInfo(m_inputs.first().root.path).absolutePath();
        // Asking marks the folder as checked, so the busy and enabled tests above must come first,
        // or a refused job would use up its only check. The preview needs a further call once the
        // destination is stored.
        if (m_schedule.firstCheckOf(folder))
            chooseDestination(folder);
        return;
    }
    const QString key = attemptKey();
    if (!canPreparePreview() || isPreviewCurrent() || m_schedule.wasTried(key))
        return;
    m_schedule.offer(key);
}

void ImageToolController::setHeldByRecipe(bool held)
{
    // Releasing the hold schedules nothing by itself; the next scheduleAutomaticPreview call does.
    m_heldByRecipe = held;
    if (held)
        m_schedule.stop();
}

void ImageToolController::clearAttempted()
{
    m_schedule.clearAttempted();
    // Folders are forgotten too, so one that was refused earlier can be checked again.
    m_schedule.clearChecked();
}

} // namespace talvorn
