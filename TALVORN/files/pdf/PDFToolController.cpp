#include "TALVORN/files/pdf/PDFToolController.h"

#include "TALVORN/files/output/ArchiveEntryPaths.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"

#include <QFileInfo>

namespace talvorn {

namespace {

const QString cancelledMessage =
    QStringLiteral("Cancelled. Any unfinished output created by this operation was removed.");

template <typename Value>
QFuture<PDFToolController::Outcome> asOutcome(QFuture<std::expected<Value, PDFToolFailure>> future)
{
    return future.then([](std::expected<Value, PDFToolFailure> value) -> PDFToolController::Outcome {
        if (!value)
            return std::unexpected(value.error());
        return PDFToolController::Result(std::move(*value));
    });
}

} // namespace

PDFToolController::PDFToolController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , m_engine(std::move(dependencies.engine))
    , m_reveal(std::move(dependencies.reveal))
    , m_copyText(std::move(dependencies.copyText))
{
    m_previewTimer.setSingleShot(true);
    m_previewTimer.setInterval(previewDelayMilliseconds);
    connect(&m_previewTimer, &QTimer::timeout, this, [this] {
        if (!canPreparePreview() || isPreviewCurrent())
            return;
        m_attempted = m_scheduledKey;
        preparePreview();
    });
}

PDFToolController::~PDFToolController() = default;

void PDFToolController::publish()
{
    Q_EMIT stateChanged();
}

void PDFToolController::notifyRuntime()
{
    if (onStateChanged)
        onStateChanged();
}

void PDFToolController::setOptions(const PDFToolOptions& options)
{
    if (m_options == options)
        return;
    m_options = options;
    publish();
}

void PDFToolController::setOutputName(const QString& name)
{
    if (m_outputName == name)
        return;
    m_outputName = name;
    publish();
}

void PDFToolController::setEnabled(bool on)
{
    m_enabled = on;
    if (!on) {
        cancel();
        m_job.clearWhenSettled();
        m_sources.clear();
        m_pages.clear();
        m_history.clear();
        m_preview.reset();
        m_destination.reset();
        m_output.reset();
        if (!m_job.isBusy())
            reset();
    }
    publish();
    notifyRuntime();
}

ModuleRuntimeState PDFToolController::runtimeState() const
{
    return m_job.runtimeState(m_enabled, m_failed);
}

std::optional<PDFToolController::Task> PDFToolController::runJob(const QString& title, bool tracked, Work work)
{
    if (!m_enabled || !m_job.canBegin() || m_cleanupIssue)
        return std::nullopt;
    m_trackingIssue.reset();
    m_job.begin(title);
    m_failed = false;
    m_message.reset();
    m_actionMessage.reset();
    publish();
    Q_EMIT progressChanged();
    notifyRuntime();
    auto task = m_job.run(this, work, &PDFToolController::progressChanged, &PDFToolController::applyResult,
                          &PDFToolController::applyFailure, &PDFToolController::settleJob);
    // Only the job that writes the output is tracked.
    if (tracked)
        startExportTracking();
    return task;
}

std::optional<PDFToolController::Task> PDFToolController::readPages(const QStringList& paths)
{
    std::shared_ptr<PDFToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Reading PDFs"), false,
                  [engine, paths](const ArchiveCancellation& cancellation, const PDFToolProgress& progress) {
                      return asOutcome(engine->readPages(paths, progress, cancellation));
                  });
}

std::optional<PDFToolController::Task> PDFToolController::checkDestination(const QString& folder)
{
    std::shared_ptr<PDFToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Checking Destination"), false,
                  [engine, folder](const ArchiveCancellation&, const PDFToolProgress&) {
                      return asOutcome(engine->checkDestination(folder));
                  });
}

std::optional<PDFToolController::Task> PDFToolController::preparePreview()
{
    if (!canPreparePreview())
        return std::nullopt;
    std::shared_ptr<PDFToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Preparing Preview"), false,
                  [engine, sources = m_sources, pages = m_pages,
                   options = m_options](const ArchiveCancellation& cancellation, const PDFToolProgress& progress) {
                      return asOutcome(engine->preview(sources, pages, options, progress, cancellation));
                  });
}

std::optional<PDFToolController::Task> PDFToolController::exportPreview()
{
    if (!canExport())
        return std::nullopt;
    std::shared_ptr<PDFToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Exporting PDF"), true,
                  [engine, preview = *m_preview, sources = m_sources, destination = *m_destination,
                   name = m_outputName](const ArchiveCancellation& cancellation, const PDFToolProgress& progress) {
                      return asOutcome(engine->exportPreview(preview, sources, destination, name, progress, cancellation));
                  });
}

void PDFToolController::cancel()
{
    if (!m_job.cancel())
        return;
    m_message = QStringLiteral("Cancelling. Waiting for the current PDF operation and any output cleanup to finish.");
    publish();
    notifyRuntime();
}

void PDFToolController::terminate()
{
    m_job.terminate();
    cancel();
}

void PDFToolController::applyResult(const Result& result, bool cancelled)
{
    if (const auto* output = std::get_if<ArchiveOutput>(&result)) {
        // Committed: the file exists even when the job was cancelled or the module switched off meanwhile.
        m_output = *output;
        reportExport(ExportEnd::finished);
        m_message = QStringLiteral("PDF export completed.");
        return;
    }
    if (cancelled) {
        applyFailure(PDFToolError::cancelled());
        return;
    }
    if (!m_enabled)
        return;
    if (const auto* workspace = std::get_if<PDFToolWorkspace>(&result)) {
        m_sources = workspace->sources;
        m_pages = workspace->pages;
        m_history.clear();
        m_preview.reset();
        m_output.reset();
        m_message = QStringLiteral("PDFs selected. Arrange pages and prepare a preview.");
    } else if (const auto* preview = std::get_if<PDFToolPreview>(&result)) {
        m_preview = *preview;
        m_message = preview->meetsTarget()
                        ? QStringLiteral("Preview ready. Review the pages and image quality before exporting.")
                        : PDFToolError::targetNotMet().message;
    } else if (const auto* destination = std::get_if<ArchiveDestination>(&result)) {
        m_destination = *destination;
        m_message = QStringLiteral("Destination selected. Export creates a new PDF.");
    }
}

void PDFToolController::applyFailure(const PDFToolFailure& failure)
{
    const bool cancelled = failure.isCancellation();
    reportExport(cancelled ? ExportEnd::cancelled : ExportEnd::failed);
    m_failed = !cancelled;
    if (const ArchiveError* archive = failure.archiveError(); archive && archive->kind == ArchiveError::Kind::cleanupIncomplete)
        m_cleanupIssue = archive->path;
    m_message = cancelled ? cancelledMessage : failure.message;
}

void PDFToolController::settleJob()
{
    if (m_job.settle() || !m_enabled)
        reset();
    publish();
    notifyRuntime();
}

void PDFToolController::reset()
{
    m_sources.clear();
    m_pages.clear();
    m_history.clear();
    m_preview.reset();
    m_destination.reset();
    m_output.reset();
    m_outputName = defaultOutputName();
    m_options = PDFToolOptions{};
    m_job.clearProgress();
    m_actionMessage.reset();
    m_trackingIssue.reset();
    if (!m_cleanupIssue) {
        m_message.reset();
        m_failed = false;
    }
    publish();
    Q_EMIT progressChanged();
}

void PDFToolController::keepPartialOutput()
{
    m_cleanupIssue.reset();
    m_message.reset();
    m_failed = false;
    publish();
    notifyRuntime();
}

bool PDFToolController::canPreparePreview() const
{
    return m_enabled && m_job.canBegin() && !m_cleanupIssue && !m_pages.isEmpty() && m_options.isValid();
}

bool PDFToolController::isPreviewCurrent() const
{
    if (!m_preview || m_preview->options != m_options || m_preview->pageIDs.size() != m_pages.size()
        || m_preview->turns.size() != m_pages.size())
        return false;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        if (m_preview->pageIDs.at(i) != m_pages.at(i).id || m_preview->turns.at(i) != m_pages.at(i).turn)
            return false;
    }
    return true;
}

bool PDFToolController::canExport() const
{
    return canPreparePreview() && isPreviewCurrent() && m_preview->meetsTarget() && m_destination
        && validatedPDFFileName(m_outputName).has_value();
}

std::optional<QString> PDFToolController::plannedOutputPath() const
{
    if (!m_destination)
        return std::nullopt;
    const auto name = validatedPDFFileName(m_outputName);
    if (!name)
        return std::nullopt;
    return pathInFolder(m_destination->path, *name);
}

void PDFToolController::revealOutput()
{
    if (m_output && m_reveal && QFileInfo::exists(m_output->url.toLocalFile())) {
        m_reveal(m_output->url.toLocalFile());
        m_actionMessage = QStringLiteral("Asked the file manager to reveal the current item at the output path.");
    } else {
        m_actionMessage = QStringLiteral("The completed output is no longer at its original path.");
    }
    publish();
}

void PDFToolController::copyOutputPath()
{
    if (!m_output)
        return;
    const bool copied = m_copyText && m_copyText(m_output->url.toLocalFile());
    m_actionMessage = copied ? QStringLiteral("Output path copied.") : QStringLiteral("The path could not be copied. Try again.");
    publish();
}

bool PDFToolController::canEdit() const
{
    return m_enabled && m_job.canBegin() && !m_cleanupIssue;
}

void PDFToolController::editFailed(const PDFToolError& error)
{
    m_failed = true;
    m_message = error.message;
    publish();
    notifyRuntime();
}

void PDFToolController::commitPages(const QList<PDFToolPage>& pages)
{
    if (!canEdit())
        return;
    if (!pages.isEmpty()) {
        if (auto valid = validatePDFPages(pages); !valid) {
            editFailed(valid.error());
            return;
        }
    }
    m_history.append(m_pages);
    while (m_history.size() > historyLimit)
        m_history.removeFirst();
    m_pages = pages;
    m_failed = false;
    m_message = QStringLiteral("Page order updated. Prepare a new preview before export.");
    publish();
    notifyRuntime();
}

void PDFToolController::movePage(const QUuid& id, int offset)
{
    const auto index = std::find_if(m_pages.cbegin(), m_pages.cend(), [&](const PDFToolPage& page) { return page.id == id; })
        - m_pages.cbegin();
    if (index >= m_pages.size() || (offset != -1 && offset != 1))
        return;
    const qsizetype target = index + offset;
    if (target < 0 || target >= m_pages.size())
        return;
    QList<PDFToolPage> pages = m_pages;
    pages.swapItemsAt(index, target);
    commitPages(pages);
}

void PDFToolController::turnPage(const QUuid& id, bool clockwise)
{
    QList<PDFToolPage> pages = m_pages;
    for (PDFToolPage& page : pages) {
        if (page.id == id) {
            page.turn = (page.turn + (clockwise ? 90 : 270)) % 360;
            commitPages(pages);
            return;
        }
    }
}

std::optional<QUuid> PDFToolController::duplicatePage(const QUuid& id)
{
    if (m_job.isBusy() || m_pages.size() >= PDFToolLimits::maximumPages)
        return std::nullopt;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i).id != id)
            continue;
        QList<PDFToolPage> pages = m_pages;
        PDFToolPage copy = pages.at(i);
        copy.id = QUuid::createUuid();
        pages.insert(i + 1, copy);
        commitPages(pages);
        const bool placed = std::any_of(m_pages.cbegin(), m_pages.cend(), [&](const PDFToolPage& page) { return page.id == copy.id; });
        return placed ? std::optional<QUuid>(copy.id) : std::nullopt;
    }
    return std::nullopt;
}

void PDFToolController::removePage(const QUuid& id)
{
    QList<PDFToolPage> pages = m_pages;
    if (pages.removeIf([&](const PDFToolPage& page) { return page.id == id; }) == 0)
        return;
    commitPages(pages);
}

void PDFToolController::keepPages(const QString& rangeText)
{
    if (!m_enabled || m_job.isBusy())
        return;
    const auto positions = parsePDFPageRange(rangeText, int(m_pages.size()));
    if (!positions) {
        editFailed(positions.error());
        return;
    }
    QList<PDFToolPage> pages;
    for (int position : *positions) {
        PDFToolPage copy = m_pages.at(position);
        copy.id = QUuid::createUuid();
        pages.append(copy);
    }
    commitPages(pages);
}

void PDFToolController::undo()
{
    if (!canEdit() || m_history.isEmpty())
        return;
    m_pages = m_history.takeLast();
    m_failed = false;
    m_message = QStringLiteral("Last page edit undone.");
    publish();
    notifyRuntime();
}

QString PDFToolController::attemptKey() const
{
    QStringList parts;
    for (const PDFToolPage& page : m_pages)
        parts.append(page.id.toString(QUuid::WithoutBraces) + QLatin1Char('@') + QString::number(page.turn));
    parts.append(rawValue(m_options.quality));
    parts.append(QString::number(m_options.targetEnabled));
    parts.append(QString::number(m_options.targetMegabytes));
    parts.append(m_options.targetDecimalBytes ? QString::number(*m_options.targetDecimalBytes) : QStringLiteral("-"));
    return parts.join(QLatin1Char(' '));
}

void PDFToolController::scheduleAutomaticPreview()
{
    m_previewTimer.stop();
    if (!m_enabled || m_job.isBusy() || m_pages.isEmpty() || m_cleanupIssue)
        return;
    if (!m_destination && !m_sources.isEmpty()) {
        QStringList tried;
        for (const PDFToolSource& source : m_sources)
            tried.append(source.root.id.toString(QUuid::WithoutBraces));
        tried.append(QFileInfo(m_sources.first().root.path).absolutePath());
        const QString key = tried.join(QLatin1Char(' '));
        // A refused folder leaves the destination unset; asking again would loop for ever.
        if (m_checkedFolder == key)
            return;
        m_checkedFolder = key;
        checkDestination(tried.last());
        return;
    }
    const QString key = attemptKey();
    if (!canPreparePreview() || isPreviewCurrent() || m_attempted == key)
        return;
    m_scheduledKey = key;
    m_previewTimer.start();
}


void PDFToolController::startExportTracking()
{
    if (!trackExport)
        return;
    auto started = trackExport();
    if (!started) {
        // The export still runs, untracked.
        m_trackingIssue = QStringLiteral("This export is not tracked. ") + started.error();
        publish();
        return;
    }
    m_exportFinish = std::move(*started);
}

void PDFToolController::reportExport(ExportEnd end)
{
    if (!m_exportFinish)
        return;
    const ExportFinish finish = std::exchange(m_exportFinish, {});
    if (const std::optional<QString> issue = finish(end))
        m_trackingIssue = *issue;
}

} // namespace talvorn
