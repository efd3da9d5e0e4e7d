/*
 * Turns chosen PDFs into pages held in memory, builds a checked preview from an arrangement of
 * them, and writes that preview out as one file. The asynchronous methods copy their arguments
 * into a lambda for the pool thread, where the static bodies ending in Now do the blocking work.
 * Reading records a digest for each source; preview and export read the sources again and compare
 * digests before going on. The caller carries the data between steps: the workspace from a read
 * feeds the preview, and the preview with the same sources feeds the export. Failures and
 * cancellation come back as values in the result.
 */
#include "TALVORN/files/pdf/PDFToolEngine.h"

#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/ArchiveStamp.h"
#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/output/FileOps.h"
#include "TALVORN/files/pdf/PDFDocument.h"

#include "platform/libraries/CryptoLibrary.h"

#include <QCryptographicHash>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <map>

namespace talvorn {

QByteArray pdfDigest(const QByteArray& bytes)
{
    // Reading and verifying both hash through here, so the two digests can be compared directly.
    // The text is only marked for translation at this point, not translated.
    return platform::sha256Digest(bytes, QT_TRANSLATE_NOOP("CryptoLibrary", "checking the documents the PDF tools read"));
}

namespace {

// A failure of one source, named, unless it is the job's cancellation.
PDFToolFailure named(const QString& name, const PDFToolFailure& failure)
{
    // A cancellation keeps its own form so that callers can still recognise it with
    // isCancellation.
    if (failure.isCancellation())
        return failure;
    // Only the message goes into the new error along with the source's name.
    return PDFToolError::item(name, failure.message);
}

const PDFToolError cancelled = PDFToolError::cancelled();

} // namespace

// The operations dereference ops and settings without a test, so both must be set. The working
// names may be null and are then passed on to the export as a null pointer.
PDFToolEngine::PDFToolEngine(std::shared_ptr<FileOps> ops, std::shared_ptr<const PDFReencoderSettingsSource> settings,
                             std::shared_ptr<const ArchiveWorkingNames> workingNames)
    : m_ops(std::move(ops))
    , m_settings(std::move(settings))
    , m_workingNames(std::move(workingNames))
{
    // One thread: one operation at a time, and qpdf's objects never cross threads.
    m_executor.setMaxThreadCount(1);
    // A negative timeout keeps an idle worker alive. With the default, Qt would end it after a
    // while and serve the next operation from a new thread.
    m_executor.setExpiryTimeout(-1);
}

PDFToolEngine::~PDFToolEngine()
{
    // Blocks the destroying thread until the pool is idle, so an operation under way is finished
    // rather than cut off. Cancelling it first shortens the wait.
    m_executor.waitForDone();
}

QFuture<PDFToolEngine::Outcome<PDFToolWorkspace>>
PDFToolEngine::readPages(QStringList paths, PDFToolProgress progress, ArchiveCancellation cancellation)
{
    // The lambda holds copies and a shared pointer to the file operations instead of this.
    // Progress is called from the worker thread, so the callback has to cope with that.
    return runOnExecutor(m_executor, [ops = m_ops, paths, progress, cancellation] {
        return readPagesNow(*ops, paths, progress, cancellation);
    });
}

// Unlike the other operations, this one takes neither progress nor a cancellation, and it waits
// its turn behind whatever the single thread is running.
QFuture<PDFToolEngine::Outcome<ArchiveDestination>> PDFToolEngine::checkDestination(QString folder)
{
    return ArchiveDestination::captureOn<PDFToolFailure>(m_executor, m_ops, folder);
}

QFuture<PDFToolEngine::Outcome<PDFToolPreview>>
PDFToolEngine::preview(QList<PDFToolSource> sources, QList<PDFToolPage> pages, PDFToolOptions options,
                       PDFToolProgress progress, ArchiveCancellation cancellation)
{
    return runOnExecutor(m_executor, [ops = m_ops, settings = m_settings, sources, pages, options, progress, cancellation] {
        return previewNow(*ops, sources, pages, options, *settings, progress, cancellation);
    });
}

QFuture<PDFToolEngine::Outcome<ArchiveOutput>>
PDFToolEngine::exportPreview(PDFToolPreview preview, QList<PDFToolSource> sources, ArchiveDestination destination,
                             QString name, PDFToolProgress progress, ArchiveCancellation cancellation)
{
    return runOnExecutor(m_executor, [ops = m_ops, notes = m_workingNames, preview, sources, destination, name,
                                      progress, cancellation] {
        return exportNow(*ops, preview, sources, destination, name, progress, cancellation, notes.get());
    });
}

PDFToolEngine::Outcome<PDFToolWorkspace> PDFToolEngine::readPagesNow(FileOps& ops, const QStringList& paths,
                                                                     const PDFToolProgress& progress,
                                                                     const ArchiveCancellation& cancellation)
{
    // An empty choice gets the same limit error as too many files.
    if (paths.isEmpty() || paths.size() > PDFToolLimits::maximumFiles)
        return std::unexpected(PDFToolError::limit());
    // A cheap pass over the file stamps refuses bad choices before the capture starts. The running
    // sum is tested before it grows: for files of 3 and 5 bytes, the second is tested as 3 + 5 = 8
    // against the total.
    qint64 running = 0;
    for (const QString& path : paths) {
        if (isCancelled(cancellation))
            return std::unexpected(cancelled);
        if (!QDir::isAbsolutePath(path))
            return std::unexpected(PDFToolError::unsupported());
        // The item itself, a link not followed: only a regular file is a PDF to read.
        const auto stamp = ArchiveStamp::ofPath(ops, path);
        if (!stamp || stamp->directory)
            return std::unexpected(PDFToolError::unsupported());
        if (stamp->size < 1 || stamp->size > PDFToolLimits::sourceBytes
            || running + stamp->size > PDFToolLimits::totalSourceBytes)
            return std::unexpected(PDFToolError::limit());
        running += stamp->size;
    }
    auto plan = ArchiveCreatePlan::capture(ops, paths, cancellation);
    if (!plan)
        return std::unexpected(plan.error());
    // Each path must have produced exactly one file: three paths need three entries and a file
    // count of three. The total is tested again because files can grow between the stamp pass and
    // the capture.
    if (plan->entries.size() != paths.size() || plan->fileCount() != paths.size()
        || plan->totalBytes > PDFToolLimits::totalSourceBytes)
        return std::unexpected(PDFToolError::limit());

    // The capture sorts its entries; the sources keep the order they were chosen in.
    QList<ArchiveSourceEntry> entries;
    // Walking the roots on the outside gives the chosen order, and the inner loop picks up the
    // entries belonging to each root.
    for (const ArchiveSourceRoot& root : plan->roots) {
        for (const ArchiveSourceEntry& entry : plan->entries) {
            if (entry.rootID == root.id)
                entries.append(entry);
        }
    }
    // An entry whose root is not in the plan would have been skipped above; the count exposes that
    // instead of silently losing a file.
    if (entries.size() != plan->entries.size())
        return std::unexpected(PDFToolError::limit());

    PDFToolWorkspace workspace;
    // Both byte counts live outside the loop, so their limits cover all sources together and not
    // each file separately.
    qint64 pageBytes = 0;
    qint64 thumbnailBytes = 0;
    for (const ArchiveSourceEntry& entry : entries) {
        const QString& name = entry.archivePath;
        // The steps for one source run in a lambda called on the spot, so that every failure
        // inside it leaves through one place, where the source's name is added.
        auto source = [&]() -> Outcome<PDFToolSource> {
            const auto root = std::find_if(plan->roots.cbegin(), plan->roots.cend(),
                                           [&](const ArchiveSourceRoot& candidate) { return candidate.id == entry.rootID; });
            // The root is dereferenced further down, so a missing one must stop here. The size
            // comes from the capture's stamp, which can differ from the one tested in the first
            // pass.
            if (root == plan->roots.cend() || entry.stamp.size > PDFToolLimits::sourceBytes)
                return std::unexpected(PDFToolError::limit());
            // The document, the renderer and the digest all use these same contents, so the
            // recorded digest describes exactly the bytes the pages came from.
            auto read = ArchiveCreatePlan::verifySources(ops, entry, *root, cancellation);
            if (!read)
                return std::unexpected(read.error());
            auto document = openCheckedPDF(read->contents, PDFToolLimits::sourceBytes, cancellation);
            if (!document)
                return std::unexpected(document.error());
            const int count = document->pageCount();
            // Counts the pages of earlier sources too: with 40 pages held and 10 in this file, 50
            // is tested before any of the 10 is rendered.
            if (workspace.pages.size() + count > PDFToolLimits::maximumPages)
                return std::unexpected(PDFToolError::limit());
            auto renderer = PDFPageRenderer::load(read->contents);
            if (!renderer)
                return std::unexpected(renderer.error());
            // The same index addresses a page in both the document and the renderer, so they must
            // agree on the count or a thumbnail could belong to another page.
            if ((*renderer)->pageCount() != count)
                return std::unexpected(PDFToolError::output());
            QList<PDFToolPage> pages;
            for (int c = 0; c < count; ++c) {
                if (isCancelled(cancellation))
                    return std::unexpected(cancelled);
                // The label counts from one and the progress value from zero: the third page of
                // ten reads "Page 3" with 2 of 10 done.
                if (progress)
                    progress(ArchiveProgress{QStringLiteral("Reading PDF Pages"),
                                             name + QStringLiteral(" · Page ") + QString::number(c + 1), c, count, 0});
                auto data = document->pageDocument(c);
                if (!data || data->isEmpty())
                    return std::unexpected(PDFToolError::limit());
                if (pageBytes + data->size() > PDFToolLimits::pageDataBytes)
                    return std::unexpected(PDFToolError::limit());
                pageBytes += data->size();
                const PDFPageGeometry geometry = document->geometry(c);
                auto thumbnail = (*renderer)->thumbnail(c, geometry, cancellation);
                if (!thumbnail)
                    return std::unexpected(thumbnail.error());
                if (thumbnailBytes + thumbnail->size() > PDFToolLimits::thumbnailBytes)
                    return std::unexpected(PDFToolError::limit());
                thumbnailBytes += thumbnail->size();
                // The page gets a fresh id of its own, while the root's id ties it to its source;
                // previews use that second id to find which files to verify. The page number
                // stored is zero-based.
                pages.append(PDFToolPage{QUuid::createUuid(), root->id, name, c, geometry.crop.width,
                                         geometry.crop.height, geometry.rotation, std::move(*data),
                                         std::move(*thumbnail), 0});
            }
            workspace.pages.append(pages);
            return PDFToolSource{*root, entry, pdfDigest(read->contents)};
        }();
        if (!source)
            return std::unexpected(named(name, source.error()));
        workspace.sources.append(std::move(*source));
    }
    // Catches a cancellation that arrived after the last check inside the loop.
    if (isCancelled(cancellation))
        return std::unexpected(cancelled);
    return workspace;
}

// Reads again just the sources whose ids are needed and returns them in the order of the source
// list. One missing, unreadable or altered source fails the whole call; an empty set of ids gives
// an empty list.
PDFToolEngine::Outcome<QList<PDFToolEngine::VerifiedSource>>
PDFToolEngine::verifyPDFSources(FileOps& ops, const QList<PDFToolSource>& sources, const QSet<QUuid>& needed,
                                const PDFToolProgress& progress, const ArchiveCancellation& cancellation)
{
    QList<PDFToolSource> used;
    QSet<QUuid> found;
    for (const PDFToolSource& source : sources) {
        // The second test keeps a root listed twice from being read twice.
        if (needed.contains(source.root.id) && !found.contains(source.root.id)) {
            used.append(source);
            found.insert(source.root.id);
        }
    }
    // An id left over means a page refers to a source that is no longer in the list.
    if (found != needed)
        return std::unexpected(PDFToolError::sourceChanged());
    QList<VerifiedSource> verified;
    const qsizetype count = used.size();
    for (qsizetype i = 0; i < count; ++i) {
        const PDFToolSource& source = used.at(i);
        if (isCancelled(cancellation))
            return std::unexpected(cancelled);
        if (progress)
            progress(ArchiveProgress{QStringLiteral("Checking Sources"), source.entry.archivePath, i, count, 0});
        auto checked = [&]() -> Outcome<VerifiedSource> {
            if (source.entry.stamp.size < 1 || source.entry.stamp.size > PDFToolLimits::sourceBytes)
                return std::unexpected(PDFToolError::limit());
            auto read = ArchiveCreatePlan::verifySources(ops, source.entry, source.root, cancellation);
            if (!read)
                return std::unexpected(read.error());
            // Compares with the digest taken when the pages were read, so pages in memory are not
            // combined with a file whose contents have since changed.
            if (pdfDigest(read->contents) != source.digest)
                return std::unexpected(PDFToolError::sourceChanged());
            return VerifiedSource{source, read->quarantine};
        }();
        if (!checked)
            return std::unexpected(named(source.entry.archivePath, checked.error()));
        verified.append(std::move(*checked));
    }
    return verified;
}

std::expected<QByteArray, PDFToolError> PDFToolEngine::assembleDocument(const QList<PDFToolPage>& pages,
                                                                        const PDFToolProgress& progress,
                                                                        const ArchiveCancellation& cancellation)
{
    auto structure = pdfStructure();
    if (!structure)
        return std::unexpected(structure.error());
    const qsizetype n = pages.size();
    QList<PDFAssemblyPage> placed;
    placed.reserve(n);
    for (const PDFToolPage& page : pages)
        placed.append(PDFAssemblyPage{page.data, page.originalRotation, page.outputRotation()});
    // The assembler reports positions in the new document, so the index must stay within the page
    // list. The label shows where the page came from: output position 0 may read "Page 7" of its
    // source.
    const auto reached = [&](qsizetype i) {
        if (!progress)
            return;
        const PDFToolPage& page = pages.at(i);
        progress(ArchiveProgress{QStringLiteral("Preparing PDF"),
                                 page.sourceName + QStringLiteral(" · Page ") + QString::number(page.sourcePage + 1), i, n, 0});
    };
    auto assembled = (*structure)->assemble(placed, PDFToolLimits::documentBytes, reached, cancellation);
    if (!assembled)
        return std::unexpected(PDFToolError::ofKind(assembled.error()));
    return std::move(*assembled);
}

PDFToolEngine::Outcome<PDFToolEngine::Assembly>
PDFToolEngine::assemblePDFPreview(const QList<PDFToolPage>& pages, const PDFToolOptions& options,
                                  const PDFReencoderSettingsSource& settings, const PDFToolProgress& progress,
                                  const ArchiveCancellation& cancellation)
{
    // Repeats the check made by previewNow because this method can also be called directly.
    if (auto valid = validatePDFPages(pages); !valid)
        return std::unexpected(valid.error());
    auto assembled = assembleDocument(pages, progress, cancellation);
    if (!assembled)
        return std::unexpected(assembled.error());
    // The size before optimisation is kept so that the preview can report it beside the final
    // data.
    const qint64 unoptimized = assembled->size();
    auto optimized = PDFToolOptimizer::optimize(*assembled, options, settings, progress, cancellation);
    if (!optimized)
        return std::unexpected(optimized.error());

    const qsizetype n = pages.size();
    // The optimised bytes are opened afresh, so the checks below apply to what an export will
    // write and not to the intermediate document.
    auto document = openCheckedPDF(optimized->data, PDFToolLimits::documentBytes, cancellation);
    if (!document)
        return std::unexpected(document.error());
    if (document->pageCount() != n)
        return std::unexpected(PDFToolError::output());
    auto renderer = PDFPageRenderer::load(optimized->data);
    if (!renderer)
        return std::unexpected(renderer.error());
    if ((*renderer)->pageCount() != n)
        return std::unexpected(PDFToolError::output());
    Assembly assembly;
    qint64 thumbnailBytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const PDFToolPage& page = pages.at(i);
        if (isCancelled(cancellation))
            return std::unexpected(cancelled);
        if (progress)
            progress(ArchiveProgress{QStringLiteral("Checking PDF Preview"), QStringLiteral("Page ") + QString::number(i + 1),
                                     i, n, 0});
        const PDFPageGeometry geometry = document->geometry(int(i));
        // A turn may change only the rotation: a 600 by 800 page turned once must still have a 600
        // by 800 crop box. The negated comparisons also refuse NaN, which a plain "greater than"
        // test would let through.
        if (!geometry.rotationValid || geometry.rotation != page.outputRotation()
            || !(std::fabs(geometry.crop.width - page.width) < PDFToolLimits::sizeTolerance)
            || !(std::fabs(geometry.crop.height - page.height) < PDFToolLimits::sizeTolerance))
            return std::unexpected(PDFToolError::output());
        auto thumbnail = (*renderer)->thumbnail(int(i), geometry, cancellation);
        if (!thumbnail)
            return std::unexpected(thumbnail.error());
        thumbnailBytes += thumbnail->size();
        if (thumbnailBytes > PDFToolLimits::thumbnailBytes)
            return std::unexpected(PDFToolError::limit());
        // Previews are appended in page order and carry the page's id, so entry i describes page i
        // of the new document.
        assembly.pages.append(PDFToolPagePreview{page.id, std::move(*thumbnail), geometry.crop.width,
                                                 geometry.crop.height, geometry.rotation});
    }
    if (isCancelled(cancellation))
        return std::unexpected(cancelled);
    // The bytes are moved out only now, after the last page has been checked and drawn.
    assembly.data = std::move(optimized->data);
    assembly.quality = optimized->quality;
    assembly.unoptimizedBytes = unoptimized;
    assembly.note = optimized->note;
    return assembly;
}

PDFToolEngine::Outcome<PDFToolPreview>
PDFToolEngine::previewNow(FileOps& ops, const QList<PDFToolSource>& sources, const QList<PDFToolPage>& pages,
                          const PDFToolOptions& options, const PDFReencoderSettingsSource& settings,
                          const PDFToolProgress& progress, const ArchiveCancellation& cancellation)
{
    if (!options.isValid())
        return std::unexpected(PDFToolError::invalidOptions());
    if (auto valid = validatePDFPages(pages); !valid)
        return std::unexpected(valid.error());
    // A set, so a source that supplies several pages is verified and counted once.
    QSet<QUuid> needed;
    for (const PDFToolPage& page : pages)
        needed.insert(page.sourceID);
    // Verification only confirms that the files are unchanged; the document itself is assembled
    // from the page data already in memory.
    auto verified = verifyPDFSources(ops, sources, needed, progress, cancellation);
    if (!verified)
        return std::unexpected(verified.error());
    std::optional<QByteArray> quarantine;
    qint64 inputBytes = 0;
    for (const VerifiedSource& source : *verified) {
        // The first source that has a quarantine value supplies it for the whole output; later
        // ones are ignored.
        if (!quarantine && source.quarantine)
            quarantine = source.quarantine;
        // Adds whole file sizes, however few pages are used: one page from a file of 300 bytes
        // counts 300, and so do five.
        inputBytes += source.source.entry.stamp.size;
    }
    auto assembly = assemblePDFPreview(pages, options, settings, progress, cancellation);
    if (!assembly)
        return std::unexpected(assembly.error());
    PDFToolPreview preview;
    preview.id = QUuid::createUuid();
    preview.data = std::move(assembly->data);
    preview.sourceIDs = needed;
    // Ids and turns are recorded side by side in page order, which lets the preview be compared
    // with a later arrangement.
    for (const PDFToolPage& page : pages) {
        preview.pageIDs.append(page.id);
        preview.turns.append(page.turn);
    }
    preview.pages = std::move(assembly->pages);
    preview.inputBytes = inputBytes;
    preview.quarantine = std::move(quarantine);
    preview.createdAt = QDateTime::currentDateTime();
    preview.options = options;
    preview.appliedQuality = assembly->quality;
    preview.unoptimizedBytes = assembly->unoptimizedBytes;
    preview.optimizationNote = assembly->note;
    return preview;
}

PDFToolEngine::Outcome<ArchiveOutput>
PDFToolEngine::exportNow(FileOps& ops, const PDFToolPreview& preview, const QList<PDFToolSource>& sources,
                         const ArchiveDestination& destination, const QString& typedName,
                         const PDFToolProgress& progress, const ArchiveCancellation& cancellation,
                         const ArchiveWorkingNames* workingNames)
{
    if (!preview.options.isValid())
        return std::unexpected(PDFToolError::invalidOptions());
    // This and the checks that follow come before the writer is opened, so a refusal here has no
    // partial output to clean up.
    if (!preview.meetsTarget())
        return std::unexpected(PDFToolError::targetNotMet());
    const auto name = validatedPDFFileName(typedName);
    if (!name)
        return std::unexpected(name.error());
    if (preview.data.isEmpty() || preview.data.size() > PDFToolLimits::documentBytes || preview.pageIDs.isEmpty()
        || preview.pageIDs.size() > PDFToolLimits::maximumPages || preview.pageIDs.size() != preview.pages.size())
        return std::unexpected(PDFToolError::output());
    // The sources may have changed since the preview was made, so they are verified once more.
    // Only success matters here; the quarantine value used below is the one stored in the preview.
    if (auto verified = verifyPDFSources(ops, sources, preview.sourceIDs, progress, cancellation); !verified)
        return std::unexpected(verified.error());
    if (isCancelled(cancellation))
        return std::unexpected(cancelled);

    auto opened = ArchiveOutputWriter::open(ops, destination, *name, false, preview.quarantine, false,
                                            PDFToolLimits::documentBytes, cancellation, workingNames);
    if (!opened)
        return std::unexpected(opened.error());
    ArchiveOutputWriter& writer = **opened;
    if (progress)
        progress(ArchiveProgress{QStringLiteral("Writing PDF"), writer.name(), 0, 0, 0});
    // Writing and committing share one result, so a failure of either reaches the same clean-up
    // below. From the opening of the writer on, an error must pass through there or the partial
    // output would not be discarded.
    auto body = [&]() -> std::expected<void, ArchiveError> {
        // Exactly the reviewed bytes, in one call: nothing is assembled or optimised again here.
        auto written = writer.writeFile(writer.name(), [&](ArchiveFileSink& sink) { return sink.write(preview.data); });
        if (!written)
            return written;
        return writer.commit();
    };
    if (auto done = body(); !done) {
        if (progress)
            progress(ArchiveProgress{QStringLiteral("Cleaning Up"), writer.name(), 0, 0, 0});
        // If discarding fails, that error replaces the original one, because the user needs the
        // path of what may be left behind. Otherwise the first failure is returned.
        if (!writer.discard())
            return std::unexpected(ArchiveError::cleanupIncomplete(writer.path()));
        return std::unexpected(done.error());
    }
    return ArchiveOutput{writer.url(), false, 1, preview.inputBytes, preview.data.size(), QDateTime::currentDateTime()};
}

} // namespace talvorn
