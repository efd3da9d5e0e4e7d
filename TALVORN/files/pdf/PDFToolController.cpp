/*
 * Runs the PDF page workflow on top of a shared job runner: read sources, edit the page list,
 * prepare a preview, pick a destination, export. Each engine call goes through runJob, and its
 * result comes back through applyResult, which stores it by type. Page edits go through
 * commitPages, which records the previous list for undo. Edits and option changes leave the stored
 * preview in place; isPreviewCurrent compares it with the present pages and options, and export is
 * refused unless they match.
 */
#include "TALVORN/files/pdf/PDFToolController.h"

#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/files/pdf/PDFToolEngine.h"

#include <QFileInfo>

namespace talvorn {

namespace {

// The engine's calls yield different value types, while a job must deliver one Outcome type; this
// lets every Work lambda return the same kind of future.
template <typename Value>
QFuture<PDFToolController::Outcome> asOutcome(QFuture<std::expected<Value, PDFToolFailure>> future)
{
    return asFileToolOutcome<PDFToolController::Outcome>(std::move(future));
}

} // namespace

// The callbacks given to the Runner base use members that are constructed after it, so none of
// them may be called until construction has finished.
PDFToolController::PDFToolController(Dependencies dependencies, QObject* parent)
    : QObject(parent)
    , Runner(this,
            {.cancelling = QStringLiteral("Cancelling. Waiting for the current PDF operation and any output cleanup to finish."),
             .outputName = defaultOutputName()},
            {.applied = [this](const Result& result, bool cancelled) { applyResult(result, cancelled); },
             .dropped = [this] {
                 // History goes together with the sources, otherwise undo could bring back pages
                 // whose sources are no longer held. The options survive here and are reset only
                 // by the cleared callback.
                 m_sources.clear();
                 m_pages.clear();
                 m_history.clear();
                 m_preview.reset();
                 m_destination.reset();
             },
             .cleared = [this] { m_options = PDFToolOptions{}; },
             .reveal = std::move(dependencies.reveal),
             .copyText = std::move(dependencies.copyText)})
    , m_engine(std::move(dependencies.engine))
{
}

PDFToolController::~PDFToolController() = default;

// Equal options return early, so nothing is published for a call that changes nothing.
void PDFToolController::setOptions(const PDFToolOptions& options)
{
    if (m_options == options)
        return;
    m_options = options;
    publish();
}

std::optional<PDFToolController::Task> PDFToolController::runJob(const QString& title, bool tracked, Work work)
{
    auto task = run(title, work);
    // Only the job that writes the output is tracked.
    if (task && tracked)
        startExportTracking(trackExport);
    return task;
}

// The lambda holds its own reference to the engine and copies of its inputs, not the controller,
// so the work does not depend on members that change while it runs. The other jobs follow the same
// pattern.
std::optional<PDFToolController::Task> PDFToolController::readPages(const QStringList& paths)
{
    std::shared_ptr<PDFToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Reading PDFs"), false,
                  [engine, paths](const ArchiveCancellation& cancellation, const PDFToolProgress& progress) {
                      return asOutcome(engine->readPages(paths, progress, cancellation));
                  });
}

// The engine's check receives neither cancellation nor progress, so a cancel cannot stop it
// midway; applyResult discards its result if the job was cancelled.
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
    // canExport has established that both the preview and the destination are set, which the
    // dereferences in the capture below rely on.
    std::shared_ptr<PDFToolEngine> engine = m_engine;
    return runJob(QStringLiteral("Exporting PDF"), true,
                  [engine, preview = *m_preview, sources = m_sources, destination = *m_destination,
                   name = outputName()](const ArchiveCancellation& cancellation, const PDFToolProgress& progress) {
                      return asOutcome(engine->exportPreview(preview, sources, destination, name, progress, cancellation));
                  });
}

void PDFToolController::applyResult(const Result& result, bool cancelled)
{
    if (const auto* output = std::get_if<ArchiveOutput>(&result)) {
        // Committed: the file exists even when the job was cancelled or the module switched off meanwhile.
        complete(*output, QStringLiteral("PDF export completed."));
        return;
    }
    if (cancelled) {
        fail(PDFToolError::cancelled());
        return;
    }
    // A result other than a written output is dropped when the module was switched off during the
    // job, so it cannot refill the state.
    if (!isEnabled())
        return;
    if (const auto* workspace = std::get_if<PDFToolWorkspace>(&result)) {
        // A read replaces the whole workspace. Old history and preview refer to the former page
        // list and must go with it; the chosen destination stays.
        m_sources = workspace->sources;
        m_pages = workspace->pages;
        m_history.clear();
        m_preview.reset();
        clearOutput();
        setMessage(QStringLiteral("PDFs selected. Arrange pages and prepare a preview."));
    } else if (const auto* preview = std::get_if<PDFToolPreview>(&result)) {
        // A preview that misses the size target is kept too. It counts as current, so it is not
        // automatically prepared again, but canExport rejects it.
        m_preview = *preview;
        setMessage(preview->meetsTarget()
                             ? QStringLiteral("Preview ready. Review the pages and image quality before exporting.")
                             : PDFToolError::targetNotMet().message);
    } else if (const auto* destination = std::get_if<ArchiveDestination>(&result)) {
        m_destination = *destination;
        setMessage(QStringLiteral("Destination selected. Export creates a new PDF."));
    }
}

bool PDFToolController::canPreparePreview() const
{
    return canBegin() && !m_pages.isEmpty() && m_options.isValid();
}

bool PDFToolController::isPreviewCurrent() const
{
    // The size checks come first because the loop indexes all three lists with the same i.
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
    // The order matters: isPreviewCurrent is false without a preview, so m_preview is only
    // dereferenced when it is set.
    return canPreparePreview() && isPreviewCurrent() && m_preview->meetsTarget() && m_destination
        && validatedPDFFileName(outputName()).has_value();
}

std::optional<QString> PDFToolController::plannedOutputPath() const
{
    if (!m_destination)
        return std::nullopt;
    const auto name = validatedPDFFileName(outputName());
    if (!name)
        return std::nullopt;
    return pathInFolder(m_destination->path, *name);
}

bool PDFToolController::canEdit() const
{
    return canBegin();
}

void PDFToolController::editFailed(const PDFToolError& error)
{
    say(error.message, true);
}

void PDFToolController::commitPages(const QList<PDFToolPage>& pages)
{
    if (!canEdit())
        return;
    // An empty list skips validation, so the last page can be removed; canPreparePreview then
    // stays false until pages return.
    if (!pages.isEmpty()) {
        if (auto valid = validatePDFPages(pages); !valid) {
            editFailed(valid.error());
            return;
        }
    }
    // The old list is saved only after validation, so a refused edit leaves no undo step. Beyond
    // historyLimit the oldest steps are lost first.
    m_history.append(m_pages);
    while (m_history.size() > historyLimit)
        m_history.removeFirst();
    m_pages = pages;
    say(QStringLiteral("Page order updated. Prepare a new preview before export."), false);
}

void PDFToolController::movePage(const QUuid& id, int offset)
{
    // An unknown id gives an index equal to the list size, which the next check rejects.
    const auto index = std::find_if(m_pages.cbegin(), m_pages.cend(), [&](const PDFToolPage& page) { return page.id == id; })
        - m_pages.cbegin();
    if (index >= m_pages.size() || (offset != -1 && offset != 1))
        return;
    // With pages A, B, C, moving B by -1 swaps index 1 with 0 and gives B, A, C. Moving A by -1
    // gives target -1 and does nothing.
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
            // A left turn is added as 270 so the value never goes negative: 0 becomes 270, and 90
            // becomes 360 % 360 = 0.
            page.turn = (page.turn + (clockwise ? 90 : 270)) % 360;
            commitPages(pages);
            return;
        }
    }
}

std::optional<QUuid> PDFToolController::duplicatePage(const QUuid& id)
{
    if (job().isBusy() || m_pages.size() >= PDFToolLimits::maximumPages)
        return std::nullopt;
    for (qsizetype i = 0; i < m_pages.size(); ++i) {
        if (m_pages.at(i).id != id)
            continue;
        QList<PDFToolPage> pages = m_pages;
        PDFToolPage copy = pages.at(i);
        // The copy keeps the turn but needs its own id, since move, turn and remove find pages by
        // id.
        copy.id = QUuid::createUuid();
        pages.insert(i + 1, copy);
        commitPages(pages);
        // commitPages reports no result and may refuse the edit, so success is read from whether
        // the new id is in the list.
        const bool placed = std::any_of(m_pages.cbegin(), m_pages.cend(), [&](const PDFToolPage& page) { return page.id == copy.id; });
        return placed ? std::optional<QUuid>(copy.id) : std::nullopt;
    }
    return std::nullopt;
}

void PDFToolController::removePage(const QUuid& id)
{
    QList<PDFToolPage> pages = m_pages;
    // Nothing removed means no commit, which avoids an undo step that would change nothing.
    if (pages.removeIf([&](const PDFToolPage& page) { return page.id == id; }) == 0)
        return;
    commitPages(pages);
}

void PDFToolController::keepPages(const QString& rangeText)
{
    if (!isEnabled() || job().isBusy())
        return;
    const auto positions = parsePDFPageRange(rangeText, int(m_pages.size()));
    if (!positions) {
        editFailed(positions.error());
        return;
    }
    QList<PDFToolPage> pages;
    for (int position : *positions) {
        // Positions are zero-based here and set the order of the new list. Fresh ids make any
        // earlier preview stale, even when the range keeps every page.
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
    // Assigned directly, since commitPages would record the undo as another edit. The restored
    // pages have their old ids and turns, so a preview made for them becomes current again if the
    // options also match.
    m_pages = m_history.takeLast();
    say(QStringLiteral("Last page edit undone."), false);
}

// Identifies one combination of page order, turns and options, so an automatic preview is not
// offered again for a combination already tried. Any edit that changes one of these gives a new
// key.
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
    // Stopped before the checks, so an attempt scheduled for an earlier state does not linger when
    // this call returns early.
    m_schedule.stop();
    if (!isEnabled() || job().isBusy() || m_pages.isEmpty() || cleanupIssue())
        return;
    if (!m_destination && !m_sources.isEmpty()) {
        QStringList tried;
        for (const PDFToolSource& source : m_sources)
            tried.append(source.root.id.toString(QUuid::WithoutBraces));
        // The folder of the first source is the proposed destination. It is added last, so
        // tried.last() is the folder: sources A and B with A in /docs give A, B, /docs.
        tried.append(QFileInfo(m_sources.first().root.path).absolutePath());
        const QString key = tried.join(QLatin1Char(' '));
        // A refused folder leaves the destination unset; asking again would loop for ever.
        if (m_schedule.firstCheckOf(key))
            checkDestination(tried.last());
        // While the destination is unset no preview is offered; this has to be called again once
        // the folder check has set it.
        return;
    }
    const QString key = attemptKey();
    if (!canPreparePreview() || isPreviewCurrent() || m_schedule.wasTried(key))
        return;
    m_schedule.offer(key);
}

} // namespace talvorn
