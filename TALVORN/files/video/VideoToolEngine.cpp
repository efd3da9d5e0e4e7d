/*
 * Reads MP4 and MOV clips, converts them at a quality preset and writes the results into a new
 * folder. The public methods take copies of what a job needs and hand it to static workers on one
 * executor; load, prepare and export also share a busy flag that refuses an overlapping job.
 * Loading records a digest, a file stamp and media facts for each clip, and converting and
 * exporting hold the source against that record again. Conversion works on a scratch copy, and the
 * finished videos stay in memory as bytes until export. Failures travel as values, with
 * cancellation being one of them.
 */
#include "TALVORN/files/video/VideoToolEngine.h"

#include "TALVORN/output/ImageTools.h"
#include "TALVORN/files/imagetools/PreparedResultWriting.h"
#include "TALVORN/output/ArchiveCreatePlan.h"
#include "TALVORN/output/ArchiveFileSink.h"
#include "TALVORN/output/ArchiveOutputWriter.h"
#include "TALVORN/output/ArchiveStamp.h"
#include "TALVORN/output/FileJobExecution.h"
#include "TALVORN/output/FileOps.h"
#include "TALVORN/files/video/VideoQuickMedia.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QPromise>
#include <QSet>

#include <cmath>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvorn {

namespace {

// Cancellation is carried by the ArchiveError alternative alone, so a VideoToolError never counts
// as one.
bool isCancellation(const VideoToolFailure& failure)
{
    const auto* archive = std::get_if<ArchiveError>(&failure);
    return archive && archive->isCancellation();
}

// The generic lambda fits every alternative of the failure, so each must have a message of the
// same type; an alternative without one would not compile.
QString messageOf(const VideoToolFailure& failure)
{
    return std::visit([](const auto& error) { return error.message; }, failure);
}

// Gives the 32 raw bytes, not hex text. loadNow stores this form and readSource compares against
// it, so both have to keep using the same one.
QByteArray sha256(const QByteArray& bytes) { return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256); }

// Cancellation and the size limit keep their own meaning, because callers act on them differently;
// every other kind becomes a plain encoding failure.
VideoToolFailure fromQuick(const VideoQuickFailure& failure)
{
    switch (failure.kind) {
    case VideoQuickFailure::Kind::cancelled: return ArchiveError::cancelled();
    case VideoQuickFailure::Kind::tooLarge: return VideoToolError::limit();
    default: return VideoToolError::encode();
    }
}

// Takes only what follows the last dot, without the dot: "Trip.day1.MOV" gives "mov".
QString lowerSuffix(const QString& path) { return QFileInfo(path).suffix().toLower(); }

// The verified bytes with the quarantine data read alongside them. convertNow copies that data
// into its result, and exportNow passes it on to the writer.
struct ReadSource {
    QByteArray bytes;
    std::optional<QByteArray> quarantine;
};

// The source again, only while it is still the file that was loaded, byte for byte.
std::expected<ReadSource, VideoToolFailure> readSource(FileOps& ops, const VideoToolInput& input,
                                                       const ArchiveCancellation& cancellation)
{
    // Uses the size recorded at loading, so an entry out of range is refused before any contents
    // are read.
    if (input.entry.stamp.size < 1 || input.entry.stamp.size > VideoToolEngine::fileLimit)
        return std::unexpected(VideoToolError::limit());
    auto source = ArchiveCreatePlan::verifySources(ops, input.entry, input.root, cancellation);
    if (!source)
        return std::unexpected(source.error());
    // The digest settles it: contents that differ from those loaded are refused even when the
    // source check before it has passed.
    if (sha256(source->contents) != input.digest)
        return std::unexpected(VideoToolError::changed());
    return ReadSource{std::move(source->contents), std::move(source->quarantine)};
}

// Runs `body` with a new scratch folder and removes the folder afterwards, whatever the body gave; a
// folder that cannot be removed safely is reported with its path in place of the body's outcome.
template <typename Value, typename Body>
std::expected<Value, VideoToolFailure> inScratch(FileOps& ops, const QString& base, Body body)
{
    // The body only borrows the scratch folder for the length of the call, so what it returns must
    // stand on its own, as the byte arrays and inspection values of the callers do.
    auto scratch = VideoToolScratch::create(ops, base, VideoToolEngine::fileLimit);
    if (!scratch)
        return std::unexpected(scratch.error());
    std::expected<Value, VideoToolFailure> outcome = body(**scratch);
    if (!(*scratch)->verify())
        return std::unexpected(ArchiveError::cleanupIncomplete((*scratch)->path()));
    return outcome;
}

} // namespace

namespace VideoToolCodec {

// Becomes the encoder's crf in convert, where a lower number means better quality and a larger
// file. The steps run from 18 for the highest preset to 23 for sd480.
int qualityValue(VideoToolPreset preset)
{
    switch (preset) {
    case VideoToolPreset::highest: return 18;
    case VideoToolPreset::hd1080: return 21;
    case VideoToolPreset::hd720: return 22;
    case VideoToolPreset::sd480: return 23;
    }
    // Reached only by a value outside the enumeration; it then gets the same quality as hd1080.
    // With no default case in the switch, the compiler can still warn about a preset that was
    // added but not handled.
    return 21;
}

// Takes the picture at the very start of the video and returns it as PNG bytes, so the thumbnail
// does not depend on the scratch file it came from.
std::expected<QByteArray, VideoToolFailure> makeThumbnail(const QString& path)
{
    const std::optional<QImage> image = VideoQuickMedia::still(path, 0);
    if (!image)
        return std::unexpected(VideoToolError::encode());
    auto png = ImageTools::encodeImageData(*image, ImageToolFormat::png, 100);
    if (!png)
        return std::unexpected(VideoToolError::encode());
    return *png;
}

// Goes through the samples of the whole file and compares the counts with what the inspection
// said, since a file can have a readable header and still break off later.
std::expected<void, VideoToolFailure> verify(const QString& path, const VideoToolInfo& info,
                                             const ArchiveCancellation& cancellation)
{
    const auto counts = VideoQuickMedia::readEverySample(path, cancellation);
    if (!counts) {
        if (counts.error().kind == VideoQuickFailure::Kind::cancelled)
            return std::unexpected(ArchiveError::cancelled());
        if (counts.error().kind == VideoQuickFailure::Kind::tooLarge)
            return std::unexpected(VideoToolError::limit());
        return std::unexpected(VideoToolError::verification(QStringLiteral("a media track could not be read completely")));
    }
    // One video packet is the minimum. Audio is demanded only when the inspection found audio
    // channels, so a silent clip passes.
    if (counts->videoPackets < 1 || (info.audioChannels > 0 && (!counts->hasAudio || counts->audioSamples < 1)))
        return std::unexpected(VideoToolError::verification(QStringLiteral("a media track could not be read completely")));
    // Samples divided by the rate give seconds, which may differ from the track's length by up to
    // 0.2. At 48000 Hz and a 10 second track, 475200 samples make 9.9 seconds and pass, while
    // 460800 make 9.6 and fail. Without a positive rate and a known duration the comparison is
    // skipped, which also avoids dividing by zero.
    if (info.audioSampleRate && info.audioDuration && *info.audioSampleRate > 0 &&
        std::abs(double(counts->audioSamples) / *info.audioSampleRate - *info.audioDuration) > 0.2)
        return std::unexpected(VideoToolError::verification(QStringLiteral("decoded audio length does not match its track")));
    return {};
}

// The encoder writes through outputFd while the checks open outputPath, so both must name the same
// file. The descriptor stays the caller's to close. After encoding, the output is inspected,
// compared with the recorded facts, read in full and only then pictured; the first failing step
// ends the conversion.
std::expected<Inspection, VideoToolFailure> convert(const QString& source, int outputFd, const QString& outputPath,
                                                    VideoToolFormat format, VideoToolPreset preset,
                                                    const VideoToolInfo& recorded, const VideoToolProgress& progress,
                                                    const ArchiveCancellation& cancellation)
{
    const auto now = VideoToolInspect::inspect(source);
    if (!now)
        return std::unexpected(now.error());
    // The recorded facts are what the output is measured against further down, so the copy being
    // converted has to match them exactly.
    if (*now != recorded)
        return std::unexpected(VideoToolError::changed());
    // The callback may be empty, and calling an empty std::function throws, hence the test before
    // each report.
    if (progress)
        progress(ArchiveProgress{QStringLiteral("Converting Video"), rawValue(preset), 0, 0, 0});
    if (isCancelled(cancellation))
        return std::unexpected(ArchiveError::cancelled());
    // The preset decides both the picture box and the quality, while the format only chooses the
    // container. The encoder gets the same byte limit that convertNow applies to the finished
    // file.
    VideoQuickMedia::ClassicEncode encode;
    encode.quickTime = format == VideoToolFormat::mov;
    encode.box = presetBox(preset);
    encode.crf = qualityValue(preset);
    encode.byteLimit = VideoToolEngine::fileLimit;
    if (auto made = VideoQuickMedia::convertClassic(source, outputFd, encode, cancellation); !made)
        return std::unexpected(fromQuick(made.error()));
    // Catches a cancellation that came too late to stop the encoder, before time goes into
    // checking its output.
    if (isCancelled(cancellation))
        return std::unexpected(ArchiveError::cancelled());
    if (progress)
        progress(ArchiveProgress{QStringLiteral("Checking Video and Audio"), QString(), 0, 0, 0});
    const auto info = VideoToolInspect::inspect(outputPath);
    if (!info)
        return std::unexpected(info.error());
    if (auto checked = verifyConversion(*info, recorded, preset); !checked)
        return std::unexpected(checked.error());
    if (auto read = verify(outputPath, *info, cancellation); !read)
        return std::unexpected(read.error());
    auto thumbnail = makeThumbnail(outputPath);
    if (!thumbnail)
        return std::unexpected(thumbnail.error());
    return Inspection{*info, *thumbnail};
}

} // namespace VideoToolCodec

VideoToolEngine::VideoToolEngine(std::shared_ptr<FileOps> ops, QString scratchBase)
    : m_ops(std::move(ops))
    , m_scratchBase(std::move(scratchBase))
{
}

VideoToolEngine::~VideoToolEngine() = default;

// Both outcomes come back as a future, so a caller handles a refusal like any other failure. The
// exchange reads and sets the flag in one atomic step, so two callers can never both find it free.
template <typename Value, typename Work>
QFuture<VideoToolEngine::Outcome<Value>> VideoToolEngine::runExclusive(Work work)
{
    // The flag is taken where the job is asked for, so a second job is refused at once rather than
    // waiting on the executor behind the first.
    if (m_busy->exchange(true)) {
        // This future is already finished when it is returned. The result has to be added between
        // start and finish, as a finished promise accepts no more.
        QPromise<Outcome<Value>> refused;
        refused.start();
        refused.addResult(std::unexpected(VideoToolFailure(VideoToolError::busy())));
        refused.finish();
        return refused.future();
    }
    // The job holds its own reference to the flag instead of the engine, so clearing it does not
    // depend on the engine still existing.
    return runOnExecutor(m_executor, [busy = m_busy, work = std::move(work)]() mutable -> Outcome<Value> {
        Outcome<Value> outcome = work();
        // Cleared before the outcome reaches the future, so code that starts the next job on
        // receiving this result is not turned away as busy.
        busy->store(false);
        return outcome;
    });
}

QFuture<VideoToolEngine::Outcome<QList<VideoToolInput>>>
VideoToolEngine::load(QStringList paths, VideoToolProgress progress, ArchiveCancellation cancellation)
{
    // Everything is captured by value because the job runs after this call has returned; the
    // shared pointer keeps the file operations alive until then.
    return runExclusive<QList<VideoToolInput>>([ops = m_ops, base = m_scratchBase, paths, progress, cancellation] {
        return loadNow(*ops, base, paths, progress, cancellation);
    });
}

QFuture<VideoToolEngine::Outcome<VideoToolPreview>>
VideoToolEngine::prepare(QList<VideoToolInput> inputs, VideoToolOptions options, VideoToolProgress progress,
                         ArchiveCancellation cancellation)
{
    // A converter set on the engine takes the place of convertNow. It is copied here, before the
    // job starts, so the job does not read the engine's member from the executor.
    Converter convert = m_converter;
    if (!convert) {
        convert = [ops = m_ops, base = m_scratchBase](const VideoToolInput& input, qsizetype index, VideoToolPreset preset,
                                                      VideoToolFormat format, const VideoToolProgress& report,
                                                      const ArchiveCancellation& cancel) {
            return convertNow(*ops, base, input, index, preset, format, report, cancel);
        };
    }
    return runExclusive<VideoToolPreview>([inputs, options, convert, progress, cancellation] {
        return prepareNow(inputs, options, convert, progress, cancellation);
    });
}

// Shares the executor but not the busy flag, so it is not refused while another job runs, and it
// does not block one from being accepted.
QFuture<VideoToolEngine::Outcome<ArchiveDestination>> VideoToolEngine::captureDestination(QString folder)
{
    return ArchiveDestination::captureOn<VideoToolFailure>(m_executor, m_ops, folder);
}

QFuture<VideoToolEngine::Outcome<ArchiveOutput>>
VideoToolEngine::exportPreview(VideoToolPreview preview, ArchiveDestination destination, QString name,
                               VideoToolProgress progress, ArchiveCancellation cancellation)
{
    // The preview is copied into the job, so the caller may replace its own meanwhile. Its results
    // sit in an implicitly shared QList, which makes the copy cheap.
    return runExclusive<ArchiveOutput>([ops = m_ops, preview, destination, name, progress, cancellation] {
        return exportNow(*ops, preview, destination, name, progress, cancellation);
    });
}

// All or nothing: one clip that fails ends the load, and no partial list is returned. Path, type
// and size of all clips are checked first, so a bad last path is found before the first clip's
// contents are read and inspected.
VideoToolEngine::Outcome<QList<VideoToolInput>> VideoToolEngine::loadNow(FileOps& ops, const QString& scratchBase,
                                                                        const QStringList& paths,
                                                                        const VideoToolProgress& progress,
                                                                        const ArchiveCancellation& cancellation)
{
    const qsizetype count = paths.size();
    if (count == 0 || count > maximumInputs)
        return std::unexpected(VideoToolError::limit());
    qint64 total = 0;
    for (const QString& path : paths) {
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
        const QString suffix = lowerSuffix(path);
        struct stat status {};
        // The item itself: a link is not followed, and only a regular file is a clip.
        if (!QFileInfo(path).isAbsolute() || (suffix != QLatin1String("mp4") && suffix != QLatin1String("mov")) ||
            ::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
            return std::unexpected(VideoToolError::unsupported());
        const qint64 size = status.st_size;
        // Comparing with what is left of the limit avoids a sum that could overflow. With a limit
        // of 100 and 70 already counted, a clip of 31 is refused and one of 30 accepted. The total
        // never passes the limit, so the difference is never negative.
        if (size < 1 || size > fileLimit || size > loadLimit - total)
            return std::unexpected(VideoToolError::limit());
        total += size;
    }
    auto plan = ArchiveCreatePlan::capture(ops, paths, cancellation);
    if (!plan)
        return std::unexpected(plan.error());
    // Each path has to yield exactly one entry, and that entry a file; the plan can differ from
    // the first pass because the disk may have changed in between.
    if (plan->fileCount() != count || plan->entries.size() != count)
        return std::unexpected(VideoToolError::unsupported());
    QList<VideoToolInput> inputs;
    for (qsizetype i = 0; i < count; ++i) {
        const ArchiveSourceEntry& entry = plan->entries.at(i);
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
        // An entry refers to its root by id only, while the source check and the finished input
        // need the root itself.
        const auto root = std::find_if(plan->roots.cbegin(), plan->roots.cend(),
                                       [&](const ArchiveSourceRoot& candidate) { return candidate.id == entry.rootID; });
        if (root == plan->roots.cend())
            return std::unexpected(VideoToolError::changed());
        // The index counts the clips already done, so the first of three is reported as 0 of 3.
        if (progress)
            progress(ArchiveProgress{QStringLiteral("Reading Videos"), entry.archivePath, i, count, 0});
        // Called on the spot, so that all failures of one clip arrive at a single place below,
        // where its path can be added.
        auto read = [&]() -> Outcome<VideoToolInput> {
            auto source = ArchiveCreatePlan::verifySources(ops, entry, *root, cancellation);
            if (!source)
                return std::unexpected(source.error());
            // Taken from the same bytes that are written to the scratch folder, so digest, media
            // facts and thumbnail all describe one state of the clip, even if the original changes
            // during the inspection.
            const QByteArray digest = sha256(source->contents);
            const QString extension = lowerSuffix(entry.archivePath);
            auto inspected = inScratch<VideoToolCodec::Inspection>(
                ops, scratchBase, [&](VideoToolScratch& scratch) -> Outcome<VideoToolCodec::Inspection> {
                    auto copy = scratch.writeSource(source->contents, extension, cancellation);
                    if (!copy)
                        return std::unexpected(copy.error());
                    const auto info = VideoToolInspect::inspect(*copy);
                    if (!info)
                        return std::unexpected(info.error());
                    auto thumbnail = VideoToolCodec::makeThumbnail(*copy);
                    if (!thumbnail)
                        return std::unexpected(thumbnail.error());
                    return VideoToolCodec::Inspection{*info, *thumbnail};
                });
            if (!inspected)
                return std::unexpected(inspected.error());
            // Inspecting and picturing the clip take no cancellation, so a request made meanwhile
            // is noticed here.
            if (isCancelled(cancellation))
                return std::unexpected(ArchiveError::cancelled());
            return VideoToolInput{*root, entry, digest, inspected->info, inspected->thumbnail};
        }();
        if (!read) {
            const VideoToolFailure& failure = read.error();
            if (isCancellation(failure))
                return std::unexpected(ArchiveError::cancelled());
            // Archive errors pass through unchanged; only the video tool's own errors, which do
            // not say which clip they concern, are wrapped with its path.
            if (std::holds_alternative<ArchiveError>(failure))
                return std::unexpected(failure);
            return std::unexpected(VideoToolError::item(entry.archivePath, messageOf(failure)));
        }
        inputs.append(std::move(*read));
    }
    // Ids must be unique, as prepareNow and exportNow insist on it too. A repeated id makes the
    // set smaller than the list: A, B, A gives two for three inputs.
    QSet<QUuid> roots;
    for (const VideoToolInput& input : std::as_const(inputs))
        roots.insert(input.id());
    if (roots.size() != inputs.size())
        return std::unexpected(VideoToolError::changed());
    return inputs;
}

// Turns a report about one conversion into one about the batch: phase and bytes are kept, index
// and count are replaced, and the clip's path goes in front of the item. A report with item "x"
// for trip.mp4 shows "trip.mp4 · x"; one with an empty item shows the path alone.
ArchiveProgress VideoToolEngine::itemProgress(const ArchiveProgress& report, qsizetype index, qsizetype count,
                                              const VideoToolInput& input)
{
    QString item = input.entry.archivePath;
    if (!report.item.isEmpty())
        item += QStringLiteral(" \u00b7 ") + report.item;
    return ArchiveProgress{report.phase, item, index, count, report.bytes};
}

// Converts one clip at one preset, from checking the source to holding the result in memory. The
// index counts from zero and serves only for the result's name.
VideoToolEngine::Outcome<VideoToolResult> VideoToolEngine::convertNow(FileOps& ops, const QString& scratchBase,
                                                                     const VideoToolInput& input, qsizetype index,
                                                                     VideoToolPreset preset, VideoToolFormat format,
                                                                     const VideoToolProgress& progress,
                                                                     const ArchiveCancellation& cancellation)
{
    auto source = readSource(ops, input, cancellation);
    if (!source)
        return std::unexpected(source.error());
    auto result = inScratch<VideoToolResult>(ops, scratchBase, [&](VideoToolScratch& scratch) -> Outcome<VideoToolResult> {
        auto copy = scratch.writeSource(source->bytes, lowerSuffix(input.entry.archivePath), cancellation);
        if (!copy)
            return std::unexpected(copy.error());
        auto output = scratch.nativeOutputURL(fileExtension(format));
        if (!output)
            return std::unexpected(output.error());
        auto fd = scratch.createNativeOutput();
        if (!fd)
            return std::unexpected(fd.error());
        // The descriptor belongs to this function and is closed straight after the call, before
        // the outcome is looked at, so a failed conversion does not leak it.
        auto inspection = VideoToolCodec::convert(*copy, *fd, output->toLocalFile(), format, preset, input.info, progress,
                                                  cancellation);
        ::close(*fd);
        if (!inspection)
            return std::unexpected(inspection.error());
        // Brings the finished video into memory, since the result has to outlast the scratch
        // folder.
        auto data = scratch.adoptNativeOutput(fileLimit, cancellation);
        if (!data)
            return std::unexpected(data.error());
        if (data->isEmpty() || data->size() > fileLimit)
            return std::unexpected(VideoToolError::limit());
        // Names count from one, so the clip at index 0 is passed as number 1.
        auto name = preparedVideoName(input.entry.archivePath, index + 1, format);
        // The naming error is a different variant from the job's failure, so each of its
        // alternatives is converted separately.
        if (!name)
            return std::unexpected(std::visit([](const auto& error) { return VideoToolFailure(error); }, name.error()));
        return VideoToolResult{input, *name, std::move(*data), inspection->info, inspection->thumbnail, preset,
                               source->quarantine};
    });
    if (!result)
        return result;
    // A cancellation that arrives during the last steps still wins, and the finished video is
    // dropped.
    if (isCancelled(cancellation))
        return std::unexpected(ArchiveError::cancelled());
    return result;
}

// Works in one of three ways. Without a target, the chosen preset is tried once for all clips.
// With a target for each clip, every clip goes down the presets on its own, so clips may end with
// different ones. With any other target scope, the whole batch is made at one preset at a time
// until the total fits.
VideoToolEngine::Outcome<VideoToolPreview> VideoToolEngine::prepareNow(const QList<VideoToolInput>& inputs,
                                                                      const VideoToolOptions& options,
                                                                      const Converter& convert,
                                                                      const VideoToolProgress& progress,
                                                                      const ArchiveCancellation& cancellation)
{
    const qsizetype count = inputs.size();
    QSet<QUuid> roots;
    for (const VideoToolInput& input : inputs)
        roots.insert(input.id());
    // A validation message means the options are invalid. The check runs before any conversion,
    // which is the costly part.
    if (options.validationMessage() || count < 1 || count > maximumInputs || roots.size() != count)
        return std::unexpected(VideoToolError::limit());
    // The order of this list decides the quality, because the first preset that fits is taken and
    // later ones are not tried.
    const QList<VideoToolPreset> ladder = options.targetEnabled ? permittedPresets(options.preset)
                                                                : QList<VideoToolPreset>{options.preset};
    const std::optional<qint64> target = options.targetBytes();
    const auto isUnavailable = [](const VideoToolFailure& failure) {
        const auto* own = std::get_if<VideoToolError>(&failure);
        return own && own->kind == VideoToolError::Kind::unavailable;
    };
    // One attempt; an unavailable preset comes back as "no result" for the fitting to decide.
    const auto attempt = [&](qsizetype k, VideoToolPreset preset) -> Outcome<std::optional<VideoToolResult>> {
        const VideoToolInput& input = inputs.at(k);
        if (progress)
            progress(ArchiveProgress{QStringLiteral("Preparing Video Preview"), input.entry.archivePath, k, count, 0});
        // Captures by reference, which holds only because the converter is called and finished
        // within this attempt; a converter must not keep the callback for later.
        const VideoToolProgress forward = [&](const ArchiveProgress& report) {
            if (progress)
                progress(itemProgress(report, k, count, input));
        };
        Outcome<VideoToolResult> made = convert(input, k, preset, options.format, forward, cancellation);
        // Looked at before the outcome, so a failure brought about by cancelling is reported as a
        // cancellation.
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
        if (!made) {
            if (isUnavailable(made.error()))
                return std::optional<VideoToolResult>();
            return std::unexpected(made.error());
        }
        // convertNow checks this itself, but a converter set on the engine might not, so the limit
        // is enforced here for both.
        if (made->data.isEmpty() || made->data.size() > fileLimit)
            return std::unexpected(VideoToolError::limit());
        return std::optional<VideoToolResult>(std::move(*made));
    };
    // The preview keeps the options it was made with, so the target it was made for travels with
    // it to the export.
    const auto previewOf = [&](QList<VideoToolResult> results) {
        return VideoToolPreview{QUuid::createUuid(), options, std::move(results), QDateTime::currentDateTime()};
    };

    // With a target of 10, sizes of 14 and then 9 end the search at 9. If the presets give 14, 12
    // and 13, none fits and 12 is kept as the closest.
    if (options.targetEnabled && options.targetScope == VideoToolTargetScope::each) {
        QList<VideoToolResult> chosen;
        qint64 total = 0;
        for (qsizetype k = 0; k < count; ++k) {
            std::optional<VideoToolResult> smallest;
            std::optional<VideoToolResult> fitting;
            for (const VideoToolPreset preset : ladder) {
                if (isCancelled(cancellation))
                    return std::unexpected(ArchiveError::cancelled());
                auto candidate = attempt(k, preset);
                if (!candidate)
                    return std::unexpected(candidate.error());
                if (!*candidate)
                    continue;
                const qint64 size = (*candidate)->data.size();
                if (target && size <= *target) {
                    fitting = std::move(**candidate);
                    break;
                }
                // Only a strictly smaller result replaces the kept one, so on equal sizes the
                // earlier preset stays.
                if (!smallest || size < smallest->data.size())
                    smallest = std::move(**candidate);
            }
            // Happens only when every preset was unavailable for this clip; one such clip fails
            // the whole batch.
            if (!fitting && !smallest)
                return std::unexpected(VideoToolError::unavailable());
            VideoToolResult result = fitting ? std::move(*fitting) : std::move(*smallest);
            // The size is added before the result is moved into the list. Only chosen results
            // count towards the batch limit, not the attempts that were dropped.
            total += result.data.size();
            chosen.append(std::move(result));
            if (total > VideoToolPreview::batchLimit)
                return std::unexpected(VideoToolError::limit());
        }
        return previewOf(std::move(chosen));
    }

    // Holds the smallest complete batch that did not fit, in case no preset does.
    std::optional<VideoToolPreview> best;
    for (const VideoToolPreset preset : ladder) {
        if (isCancelled(cancellation))
            return std::unexpected(ArchiveError::cancelled());
        QList<VideoToolResult> results;
        qint64 total = 0;
        bool abandoned = false;
        for (qsizetype k = 0; k < count && !abandoned; ++k) {
            auto made = attempt(k, preset);
            if (!made)
                return std::unexpected(made.error());
            // All clips of this pass must share one preset, so a single clip without a result
            // spoils the pass. With a target the next preset may still work; without one there is
            // no other to try.
            if (!*made) {
                if (!options.targetEnabled)
                    return std::unexpected(VideoToolError::unavailable());
                abandoned = true;
                break;
            }
            total += (*made)->data.size();
            results.append(std::move(**made));
            // Stops as soon as the running total is over, which spares converting the remaining
            // clips at a preset that cannot be used.
            if (total > VideoToolPreview::batchLimit) {
                if (!options.targetEnabled)
                    return std::unexpected(VideoToolError::limit());
                abandoned = true;
            }
        }
        if (abandoned)
            continue;
        VideoToolPreview preview = previewOf(std::move(results));
        if (preview.fitsLimits())
            return preview;
        // If three passes give totals of 30, 22 and 25 and none fits, the one with 22 is kept.
        if (!best || preview.outputBytes() < best->outputBytes())
            best = std::move(preview);
    }
    // A batch that misses its target is still returned as a success, so it can be looked at;
    // exportNow then refuses it.
    if (best)
        return *best;
    // Reached when every pass was abandoned, so there is no complete batch to offer.
    return std::unexpected(VideoToolError::unavailable());
}

// Everything that can be checked is checked before the writer is opened, so an export refused for
// its preview or its sources has written nothing.
VideoToolEngine::Outcome<ArchiveOutput> VideoToolEngine::exportNow(FileOps& ops, const VideoToolPreview& preview,
                                                                  const ArchiveDestination& destination, const QString& name,
                                                                  const VideoToolProgress& progress,
                                                                  const ArchiveCancellation& cancellation)
{
    if (!preview.fitsLimits())
        return std::unexpected(VideoToolError::targetNotMet());
    const QList<VideoToolResult>& results = preview.results;
    // The results go into one folder, so two with the same name would collide; a repeated id would
    // mean the same clip twice.
    QSet<QUuid> roots;
    QSet<QString> names;
    for (const VideoToolResult& result : results) {
        roots.insert(result.id());
        names.insert(result.name);
    }
    if (roots.size() != results.size() || names.size() != results.size())
        return std::unexpected(VideoToolError::changed());
    const qsizetype count = results.size();
    qint64 inputBytes = 0;
    // The videos to write are already in memory. The sources are read again only to confirm that
    // they are still the ones converted, and their bytes are released after each check, so one
    // source is held at a time.
    for (qsizetype i = 0; i < count; ++i) {
        const VideoToolInput& input = results.at(i).input;
        if (progress)
            progress(ArchiveProgress{QStringLiteral("Checking Sources"), input.entry.archivePath, i, count, 0});
        if (auto source = readSource(ops, input, cancellation); !source)
            return std::unexpected(source.error());
        inputBytes += input.entry.stamp.size;
    }
    if (isCancelled(cancellation))
        return std::unexpected(ArchiveError::cancelled());
    // The writer takes a single quarantine value for the whole output, so the first one found
    // among the results stands for all, even if only one clip had it.
    std::optional<QByteArray> quarantine;
    for (const VideoToolResult& result : results) {
        if (result.quarantine) {
            quarantine = result.quarantine;
            break;
        }
    }
    auto opened = ArchiveOutputWriter::open(ops, destination, name, true, quarantine, false, fileLimit, cancellation);
    if (!opened)
        return std::unexpected(opened.error());
    ArchiveOutputWriter& writer = **opened;
    // Handed to the writer to run rather than run here, so that writing and the choice between
    // commit and discard stay in one step. The folder has to exist before the results are written
    // into it.
    auto body = [&]() -> std::expected<void, ArchiveError> {
        if (auto made = writer.makeDirectory(); !made)
            return made;
        return writePreparedResults<ArchiveError>(writer, results, QStringLiteral("Writing Videos"), cancellation, progress,
                                                  ArchiveError::cancelled());
    };
    if (auto done = writer.commitOrDiscard(body, progress); !done)
        return std::unexpected(done.error());
    // Built only after the commit has succeeded. The input bytes are the sizes recorded at
    // loading, which the source check has just confirmed.
    return ArchiveOutput{writer.url(), true, count, inputBytes, preview.outputBytes(), QDateTime::currentDateTime()};
}

} // namespace talvorn
