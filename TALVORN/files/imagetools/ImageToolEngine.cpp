/*
 * Turns chosen picture files into converted copies in three steps that feed one another: reading
 * gives inputs, preparing renders them into a preview held in memory, and exporting writes that
 * preview into a new folder. The public methods queue a job on the engine's executor, and the
 * static `...Now` methods do the work. Reading and preparing for single targets share the pictures
 * out among threads through `inLanes`, with file reads behind one mutex, and `collected` turns the
 * outcomes into a list or the first failure. A batch target goes through the quality fitter
 * instead. Sources are read again for the preview and once more before export.
 */
#include "TALVORN/files/imagetools/ImageToolEngine.h"

#include "TALVORN/files/imagetools/ImageInputSource.h"
#include "TALVORN/files/imagetools/ImageQualityFitter.h"
#include "TALVORN/files/imagetools/PreparedImage.h"
#include "TALVORN/output/ImageTools.h"
#include "TALVORN/files/imagetools/PreparedResultWriting.h"
#include "TALVORN/output/ArchiveEntryPaths.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/ArchiveStamp.h"
#include "TALVORN/output/ArchiveWorkingNames.h"
#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/output/FileOps.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace talvorn {

namespace {

// A failure of one picture named by its path, unless it is the job's cancellation.
ImageToolFailure named(const QString& archivePath, const ImageToolFailure& failure)
{
    if (failure.isCancellation())
        return failure;
    return ImageToolError::item(archivePath, failure.message);
}

// A format counts as lossy when the quality setting applies to it, which tells the batch fitter
// whether changing the quality can make a picture smaller.
bool isLossy(ImageToolFormat format)
{
    return usesQuality(format);
}

// Adds up the sizes noted in the inputs' stamps without touching a file, so the sum describes the
// sources as they were when they were read in.
qint64 inputBytes(const QList<ImageToolInput>& inputs)
{
    qint64 total = 0;
    for (const ImageToolInput& input : inputs)
        total += input.entry.stamp.size;
    return total;
}

// Takes the prepared picture by value so that its bytes and thumbnail can be moved, not copied.
// `target` is the limit of this one picture and stays empty when there is none.
ImageToolResult resultOf(const ImageToolInput& input, const QString& name, PreparedImage prepared,
                         std::optional<qint64> target, std::optional<QByteArray> quarantine)
{
    return ImageToolResult{input,           name,   std::move(prepared.data), std::move(prepared.thumbnail),
                           prepared.width,  prepared.height, prepared.quality, target,
                           std::move(quarantine)};
}

// Pictures are decoded and encoded several at a time, each on its own core: a batch of photographs
// then takes about as long as its largest one. Eight at most, so that the bitmaps alive at once (a few
// of each picture's size) stay within a few hundred megabytes a lane even at the pixel limit.
int laneCount(qsizetype items)
{
    // The upper bound is raised to at least 1 because std::clamp needs its bounds in order, which
    // zero items would break. With 12 cores, 3 items get 3 lanes and 40 items get 8; no items
    // still give 1, the calling thread.
    return int(std::clamp<qsizetype>(std::min<qsizetype>(QThread::idealThreadCount(), 8), 1, std::max<qsizetype>(items, 1)));
}

// Runs `work(i, io)` for every i below `count` on the lanes, this thread among them, and gives the
// outcomes in order. `io` is held around what a step reads (the files go one at a time, as the file
// operations expect), and released for the pictures' own work. No item past a failed one is started, so
// the first failure in order is the one reported, as it would be one at a time; items not started stay
// empty. The progress tells `phase` with the count of pictures finished: none before the first starts,
// then one more as each is done (a count taken as a picture starts would run ahead of the pictures made
// by as many as the lanes), one report at a time.
template <typename Value, typename Work, typename Item>
std::vector<std::optional<ImageToolEngine::Outcome<Value>>> inLanes(qsizetype count, const Work& work,
                                                                    const ImageToolProgress& progress,
                                                                    const QString& phase, const Item& itemOf)
{
    // The slots are made before any lane starts, and each lane writes only the slots of the
    // indices it took, so the vector needs no lock.
    std::vector<std::optional<ImageToolEngine::Outcome<Value>>> outcomes(size_t(std::max<qsizetype>(count, 0)));
    // Indices are handed out in rising order, so by the time item i fails, every item before it
    // has already been taken by some lane and will be finished.
    std::atomic<qsizetype> next{0};
    std::atomic<qsizetype> stopAt{count};
    std::mutex io;
    qsizetype finished = 0; // under io
    // No other lane runs yet, so this first report needs no lock.
    if (progress && count > 0)
        progress(ArchiveProgress{phase, itemOf(0), 0, count, 0});
    const auto lane = [&] {
        for (qsizetype i = next.fetch_add(1); i < stopAt.load(); i = next.fetch_add(1)) {
            // `work` must have let go of `io` when it returns, because the report below locks the
            // same mutex and std::mutex cannot be locked twice by one thread. The callers here
            // hold it in a local unique_lock, which frees it on early returns too.
            auto outcome = work(i, io);
            const bool failed = !outcome;
            if (!failed && progress) {
                // Counting and telling under one lock keeps the reported numbers rising one by
                // one, whichever lane finishes first.
                const std::lock_guard told(io);
                progress(ArchiveProgress{phase, itemOf(i), ++finished, count, 0});
            }
            outcomes[size_t(i)] = std::move(outcome);
            // Lowers `stopAt` to i and never raises it. With 10 items, a failure of 5 takes it
            // from 10 to 5, and a later failure of 3 takes it to 3; had 3 failed first, 5 would
            // leave it alone. A failed exchange reloads `at`, so the loop tests again against the
            // newest value.
            for (qsizetype at = stopAt.load(); failed && i < at && !stopAt.compare_exchange_weak(at, i);) {
            }
        }
    };
    {
        // The inner scope ends the threads: a jthread joins when it is destroyed, so every slot is
        // settled before `outcomes` is returned and before the locals the lanes refer to go away.
        std::vector<std::jthread> others;
        for (int k = 1; k < laneCount(count); ++k)
            others.emplace_back(lane);
        lane();
    }
    return outcomes;
}

// The first failure of `outcomes` in order, else their values.
template <typename Value>
ImageToolEngine::Outcome<QList<Value>> collected(std::vector<std::optional<ImageToolEngine::Outcome<Value>>>& outcomes)
{
    // Moves the values out, so `outcomes` is spent after a success.
    QList<Value> values;
    for (auto& outcome : outcomes) {
        // Items before a failed one are finished, so a walk in order meets the failure before any
        // empty slot. Taking an empty slot for a cancellation covers the case in which no failure
        // explains it.
        if (!outcome || !*outcome)
            return std::unexpected(outcome ? outcome->error() : ImageToolFailure(ImageToolError::cancelled()));
        values.append(std::move(**outcome));
    }
    return values;
}

} // namespace

ImageToolEngine::ImageToolEngine(std::shared_ptr<FileOps> ops, std::shared_ptr<const ArchiveWorkingNames> workingNames)
    : m_ops(std::move(ops))
    , m_workingNames(std::move(workingNames))
{
}

ImageToolEngine::~ImageToolEngine() = default;

QFuture<ImageToolEngine::Outcome<QList<ImageToolInput>>>
ImageToolEngine::readInputs(QStringList paths, ImageToolProgress progress, ArchiveCancellation cancellation)
{
    // The job owns copies of its arguments and a share of the file operations, and does not refer
    // to the engine itself, so it can wait its turn after the caller's own values are gone.
    return runOnExecutor(m_executor, [ops = m_ops, paths, progress, cancellation] {
        return readInputsNow(*ops, paths, progress, cancellation);
    });
}

QFuture<ImageToolEngine::Outcome<ArchiveDestination>> ImageToolEngine::captureDestination(QString path)
{
    return ArchiveDestination::captureOn<ImageToolFailure>(m_executor, m_ops, path);
}

QFuture<ImageToolEngine::Outcome<ImageToolPreview>>
ImageToolEngine::preparePreview(QList<ImageToolInput> inputs, ImageToolOptions options, ImageToolProgress progress,
                                ArchiveCancellation cancellation)
{
    return runOnExecutor(m_executor, [ops = m_ops, inputs, options, progress, cancellation] {
        return preparePreviewNow(*ops, inputs, options, progress, cancellation);
    });
}

QFuture<ImageToolEngine::Outcome<ArchiveOutput>>
ImageToolEngine::exportPreview(ImageToolPreview preview, ArchiveDestination destination, QString name,
                               ImageToolProgress progress, ArchiveCancellation cancellation)
{
    // `notes` shares ownership of the working names for as long as the job lives, which keeps the
    // raw pointer handed to `exportNow` valid. It is null when the engine was given none.
    return runOnExecutor(m_executor, [ops = m_ops, notes = m_workingNames, preview, destination, name, progress, cancellation] {
        return exportNow(*ops, preview, destination, name, progress, cancellation, notes.get());
    });
}

ImageToolEngine::Outcome<QList<ImageToolInput>> ImageToolEngine::readInputsNow(FileOps& ops, const QStringList& paths,
                                                                              const ImageToolProgress& progress,
                                                                              const ArchiveCancellation& cancellation)
{
    // An empty list is refused with the same error as one that is too long; 40 paths pass and 41
    // do not.
    if (paths.isEmpty() || paths.size() > maximumInputs)
        return std::unexpected(ImageToolError::limit());
    // This first pass looks only at stamps, so a choice that is too large is refused before any
    // contents are read.
    qint64 running = 0;
    for (const QString& path : paths) {
        if (isCancelled(cancellation))
            return std::unexpected(ImageToolError::cancelled());
        // A relative path would depend on the process's current directory, so it is refused.
        if (!QDir::isAbsolutePath(path))
            return std::unexpected(ImageToolError::unsupported());
        // The item itself, a link not followed: only a regular file is a picture to read.
        const auto stamp = ArchiveStamp::ofPath(ops, path);
        if (!stamp || stamp->directory)
            return std::unexpected(ImageToolError::unsupported());
        // The single size is tested before it is added, which keeps the sum far from overflow.
        // Eight files of 33,554,432 bytes fill the batch limit exactly, and a ninth of a single
        // byte is refused. Empty files fail here too.
        if (stamp->size < 1 || stamp->size > inputByteLimit || running + stamp->size > batchInputLimit)
            return std::unexpected(ImageToolError::limit());
        running += stamp->size;
    }
    // The plan takes its own record of the files; from here on its entries count, not the stamps
    // seen above.
    auto plan = ArchiveCreatePlan::capture(ops, paths, cancellation);
    if (!plan)
        return std::unexpected(plan.error());
    // A file that turned into something else between the two looks is refused here.
    if (plan->entries.size() != paths.size() || plan->fileCount() != paths.size() || plan->totalBytes > batchInputLimit)
        return std::unexpected(ImageToolError::limit());
    const qsizetype count = plan->entries.size();
    const auto work = [&](qsizetype i, std::mutex& io) -> Outcome<ImageToolInput> {
        const ArchiveSourceEntry& entry = plan->entries.at(i);
        // Held while the source is read and checked, and released before `inputOf`, so that files
        // are read one at a time while pictures are inspected and decoded side by side.
        std::unique_lock held(io);
        const auto root = std::find_if(plan->roots.cbegin(), plan->roots.cend(),
                                       [&](const ArchiveSourceRoot& candidate) { return candidate.id == entry.rootID; });
        // The plan was checked only for its sum, so a file that has grown past the limit for one
        // picture since the first pass is caught here.
        if (root == plan->roots.cend() || entry.stamp.size > inputByteLimit)
            return std::unexpected(named(entry.archivePath, ImageToolError::limit()));
        auto source = ArchiveCreatePlan::verifySources(ops, entry, *root, cancellation);
        held.unlock();
        if (!source)
            return std::unexpected(named(entry.archivePath, source.error()));
        auto input = inputOf(*root, entry, source->contents, cancellation);
        if (!input)
            return std::unexpected(named(entry.archivePath, input.error()));
        return input;
    };
    auto outcomes = inLanes<ImageToolInput>(count, work, progress, QStringLiteral("Reading Images"),
                                            [&](qsizetype i) { return plan->entries.at(i).archivePath; });
    auto inputs = collected(outcomes);
    // A cancellation that arrives after the last picture is done would otherwise pass as success.
    // A failure already found is kept as it is.
    if (inputs && isCancelled(cancellation))
        return std::unexpected(ImageToolError::cancelled());
    return inputs;
}

// Works only on the bytes it is given and opens no file, so it can run outside the `io` lock. It
// inspects first, so contents that are refused cost neither a digest nor a decode.
ImageToolEngine::Outcome<ImageToolInput> ImageToolEngine::inputOf(const ArchiveSourceRoot& root,
                                                                  const ArchiveSourceEntry& entry,
                                                                  const QByteArray& contents,
                                                                  const ArchiveCancellation& cancellation)
{
    const auto inspected = ImageTools::inspectImageData(contents, true);
    if (!inspected)
        return std::unexpected(inspected.error());
    if (isCancelled(cancellation))
        return std::unexpected(ImageToolError::cancelled());
    // Taken over the file's bytes as read, not over the decoded pixels, so any change to the file
    // changes it.
    const QByteArray digest = imageDigest(contents);
    // Transparency is kept only where the picture has an alpha channel; the others are drawn on
    // white.
    const auto small = ImageTools::decodeImageThumbnail(contents, ImageTools::thumbnailEdge,
                                                        inspected->hasAlpha ? ImageToolBackground::preserve
                                                                            : ImageToolBackground::white);
    if (!small)
        return std::unexpected(small.error());
    const QByteArray thumbnail = ImageTools::thumbnailPNG(*small);
    // The thumbnail writer has no error value of its own here: an empty result is what marks a
    // failed encoding.
    if (thumbnail.isEmpty())
        return std::unexpected(ImageToolError::encode());
    // `keptFormat` becomes the format that stands in wherever the options say `original`.
    const ImageToolInfo info{inspected->width, inspected->height, inspected->hasAlpha, inspected->keptFormat,
                             inspected->kind};
    return ImageToolInput{root, entry, digest, info, thumbnail};
}

// `original` gives an empty string, which would leave a name ending in a bare dot.
// `outputFileNames` therefore puts the input's own format in its place before it asks.
QString ImageToolEngine::fileExtension(ImageToolFormat format)
{
    switch (format) {
    case ImageToolFormat::jpeg:
        return QStringLiteral("jpg");
    case ImageToolFormat::png:
        return QStringLiteral("png");
    case ImageToolFormat::heic:
        return QStringLiteral("heic");
    case ImageToolFormat::avif:
        return QStringLiteral("avif");
    case ImageToolFormat::webp:
        return QStringLiteral("webp");
    case ImageToolFormat::tiff:
        return QStringLiteral("tiff");
    case ImageToolFormat::original:
        break;
    }
    return {};
}

ImageToolEngine::Outcome<QStringList> ImageToolEngine::outputFileNames(const QList<ImageToolInput>& inputs,
                                                                       const ImageToolOptions& options)
{
    QStringList names;
    QSet<QString> folded;
    bool collides = false;
    for (const ImageToolInput& input : inputs) {
        // Only the last path component names the output: "Trip/Cat.png" gives "Cat.png".
        const QString last = input.entry.archivePath.section(QLatin1Char('/'), -1);
        const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
        // A dot at the very start does not begin an extension, so ".photo" stays whole, while
        // "a.b.png" becomes "a.b". Without a dot the index is -1 and the name is also kept.
        const QString base = dot > 0 ? last.left(dot) : last;
        const ImageToolFormat format = options.format == ImageToolFormat::original ? input.info.format : options.format;
        const QString name = base + QLatin1Char('.') + fileExtension(format);
        // Compared after the extension is replaced, as that is what makes names meet: "Cat.png"
        // and "cat.heic" saved as JPEG become "Cat.jpg" and "cat.jpg", which fold to the same
        // text.
        collides = collides || folded.contains(name.toCaseFolded());
        folded.insert(name.toCaseFolded());
        names.append(name);
    }
    // The two names above become "01-Cat.jpg" and "02-cat.jpg". The numbers differ for every
    // input, so the new names cannot meet again, and two digits are enough for 40 inputs.
    if (collides) {
        for (qsizetype i = 0; i < names.size(); ++i)
            names[i] = QStringLiteral("%1-").arg(i + 1, 2, 10, QLatin1Char('0')) + names.at(i);
    }
    QList<ArchiveEntryPathItem> items;
    for (const QString& name : std::as_const(names))
        items.append({name, false});
    // Only the verdict is used; the names are returned as built above.
    if (auto unique = uniqueArchiveEntryPaths(items); !unique)
        return std::unexpected(unique.error());
    return names;
}

ImageToolEngine::Outcome<ImageToolPreview>
ImageToolEngine::preparePreviewNow(FileOps& ops, const QList<ImageToolInput>& inputs, const ImageToolOptions& options,
                                   const ImageToolProgress& progress, const ArchiveCancellation& cancellation)
{
    // Comes first because the arithmetic below relies on options within their ranges.
    if (const auto message = options.validationMessage())
        return std::unexpected(ImageToolError::invalidOptions(*message));
    // The inputs come from the caller and need not be fresh from `readInputsNow`, so the same
    // limits are applied again.
    if (inputs.isEmpty() || inputs.size() > maximumInputs || inputBytes(inputs) > batchInputLimit)
        return std::unexpected(ImageToolError::limit());
    // The names are settled before any picture is decoded, so a bad name fails early.
    const auto names = outputFileNames(inputs, options);
    if (!names)
        return std::unexpected(names.error());
    // Empty unless an enabled target applies to each picture, so results of the batch branch carry
    // none.
    const std::optional<qint64> eachTarget = options.perImageTargetBytes();
    QList<ImageToolResult> results;

    if (options.targetEnabled && options.targetScope == ImageTargetScope::batch) {
        qint64 largest = 0;
        bool anyLossy = false;
        QStringList paths;
        for (const ImageToolInput& input : inputs) {
            // The longest side found in the whole batch, width or height.
            largest = std::max({largest, input.info.width, input.info.height});
            anyLossy = anyLossy || isLossy(input.info.format);
            paths.append(input.entry.archivePath);
        }
        // Starts from a size that has an effect: with a longest side of 6000, a maximum of 4000
        // starts at 4000, while 8000 or 0 starts at 6000.
        const qint64 startEdge = options.maximumEdge != 0 && options.maximumEdge < largest ? options.maximumEdge : largest;
        // When formats are kept, one lossy picture among the inputs is enough for quality to be
        // worth changing.
        const bool lossy = options.format == ImageToolFormat::original ? anyLossy : isLossy(options.format);
        // The decimal size wins when it is set: 500,000 bytes for 500 KB, where 500 KiB would be
        // 512,000.
        const qint64 target = options.targetDecimalBytes ? *options.targetDecimalBytes : options.targetKiB * 1024;
        // Makes one picture at the quality and edge the fitter asks for. Each call reads the
        // source again, so no source bytes are kept between calls.
        const ImageBatchRenderStep render = [&](qsizetype index, qint64 quality,
                                                qint64 edge) -> Outcome<ImageToolResult> {
            const ImageToolInput& input = inputs.at(index);
            auto source = readInputSource(ops, input, cancellation);
            if (!source)
                return std::unexpected(source.error());
            // The copy has its target switched off, so that `prepareImage` is asked for just this
            // quality and edge; the search for a fitting size belongs to `fitBatch`.
            ImageToolOptions rendering = options;
            rendering.quality = quality;
            rendering.maximumEdge = edge;
            rendering.targetEnabled = false;
            auto prepared = prepareImage(source->bytes, rendering, cancellation, &input.info);
            if (!prepared)
                return std::unexpected(prepared.error());
            return resultOf(input, names->at(index), std::move(*prepared), eachTarget, std::move(source->quarantine));
        };
        auto fitted = ImageBatchQualityFitter::fitBatch(options.quality, startEdge, target, lossy, paths, render,
                                                        progress, cancellation);
        if (!fitted)
            return std::unexpected(fitted.error());
        results = std::move(*fitted);
    } else {
        const qsizetype count = inputs.size();
        // Atomic because the lanes add to it outside the `io` lock.
        std::atomic<qint64> total{0};
        const auto work = [&](qsizetype i, std::mutex& io) -> Outcome<ImageToolResult> {
            const ImageToolInput& input = inputs.at(i);
            std::unique_lock held(io);
            // Asked once the lock is held, so a lane that waited for its turn notices a
            // cancellation made meanwhile and reads nothing more.
            if (isCancelled(cancellation))
                return std::unexpected(ImageToolError::cancelled());
            auto source = readInputSource(ops, input, cancellation);
            held.unlock();
            if (!source)
                return std::unexpected(named(input.entry.archivePath, source.error()));
            auto prepared = prepareImage(source->bytes, options, cancellation, &input.info);
            if (!prepared)
                return std::unexpected(named(input.entry.archivePath, prepared.error()));
            // The sum of what is made, whatever the order the lanes finish in.
            if (const qint64 size = prepared->data.size(); total.fetch_add(size) + size > previewByteLimit)
                return std::unexpected(ImageToolError::outputLimit());
            return resultOf(input, names->at(i), std::move(*prepared), eachTarget, std::move(source->quarantine));
        };
        auto outcomes = inLanes<ImageToolResult>(count, work, progress, QStringLiteral("Preparing Preview"),
                                                 [&](qsizetype i) { return inputs.at(i).entry.archivePath; });
        auto prepared = collected(outcomes);
        if (!prepared)
            return std::unexpected(prepared.error());
        results = std::move(*prepared);
    }
    if (isCancelled(cancellation))
        return std::unexpected(ImageToolError::cancelled());
    // Whether the sizes meet the target is not asked here; `exportNow` asks before it writes.
    return ImageToolPreview{options, results, QDateTime::currentDateTime()};
}

ImageToolEngine::Outcome<ArchiveOutput>
ImageToolEngine::exportNow(FileOps& ops, const ImageToolPreview& preview, const ArchiveDestination& destination,
                           const QString& name, const ImageToolProgress& progress,
                           const ArchiveCancellation& cancellation, const ArchiveWorkingNames* workingNames)
{
    // The preview is the caller's value and may have been kept for a while, so its options,
    // counts, sizes and names are all tested again before the disk is touched.
    if (const auto message = preview.options.validationMessage())
        return std::unexpected(ImageToolError::invalidOptions(*message));
    const QList<ImageToolResult>& results = preview.results;
    if (results.isEmpty() || results.size() > maximumInputs || preview.totalBytes() > previewByteLimit)
        return std::unexpected(ImageToolError::limit());
    QList<ArchiveEntryPathItem> items;
    QList<ImageToolInput> inputs;
    for (const ImageToolResult& result : results) {
        if (result.data.isEmpty() || result.data.size() > ImageToolOptions::imageByteLimit)
            return std::unexpected(ImageToolError::limit());
        items.append({result.name, false});
        inputs.append(result.input);
    }
    // Also false when the sizes break the fixed limits, as it goes through `acceptsSizes`.
    if (!preview.meetsTarget())
        return std::unexpected(ImageToolError::targetNotMet());
    if (auto unique = uniqueArchiveEntryPaths(items, cancellation); !unique)
        return std::unexpected(unique.error());

    // Every source must still be the file that was previewed before anything is written.
    const qsizetype count = results.size();
    for (qsizetype i = 0; i < count; ++i) {
        const ImageToolInput& input = results.at(i).input;
        // Reports i, the number of sources already checked, so the first report says 0.
        if (progress)
            progress(ArchiveProgress{QStringLiteral("Checking Sources"), input.entry.archivePath, i, count, 0});
        // Only success or failure matters; the bytes read are dropped at the end of each turn, so
        // the sources are not all in memory at once.
        if (auto source = readInputSource(ops, input, cancellation); !source)
            return std::unexpected(named(input.entry.archivePath, source.error()));
    }
    if (isCancelled(cancellation))
        return std::unexpected(ImageToolError::cancelled());

    // Opened only after every check has passed, so a refusal above leaves no output to clear away.
    auto opened = ArchiveOutputWriter::open(ops, destination, name, true, std::nullopt, false,
                                            ArchiveOutputWriter::defaultFileLimit, cancellation, workingNames);
    if (!opened)
        return std::unexpected(opened.error());
    ArchiveOutputWriter& writer = **opened;
    // The folder must exist before the pictures are written into it. Errors are returned, not
    // handled here, so that `commitOrDiscard` learns of them and can drop the output.
    auto body = [&]() -> std::expected<void, ImageToolFailure> {
        if (auto made = writer.makeDirectory(); !made)
            return std::unexpected(made.error());
        return writePreparedResults<ImageToolFailure>(writer, results, QStringLiteral("Exporting Images"), cancellation,
                                                      progress, ImageToolError::cancelled());
    };
    if (auto done = writer.commitOrDiscard(body, progress); !done)
        return std::unexpected(done.error());
    // Reached only after the commit. The input size comes from the stamps, the output size from
    // the picture data in the preview.
    return ArchiveOutput{writer.url(), true, count, inputBytes(inputs), preview.totalBytes(), QDateTime::currentDateTime()};
}

} // namespace talvorn
