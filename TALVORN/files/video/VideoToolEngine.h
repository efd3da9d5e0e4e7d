#pragma once

#include "TALVORN/output/ArchiveCancellation.h"
#include "TALVORN/output/ArchiveDestination.h"
#include "TALVORN/output/ArchiveRecords.h"
#include "TALVORN/output/SerialExecutor.h"
#include "TALVORN/files/video/VideoToolRecords.h"
#include "TALVORN/output/VideoToolScratch.h"

#include <QFuture>
#include <QList>
#include <QStringList>

#include <atomic>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn {

class FileOps;

// Receives a running video job's reports on the engine's thread; it must not block.
using VideoToolProgress = std::function<void(const ArchiveProgress&)>;

// The classic tool's media work on a file it already holds privately: strict reading, a still, the
// preset's encode and the proof that the encode is complete. Blocking; off the main thread.
namespace VideoToolCodec {

struct Inspection {
    VideoToolInfo info;
    QByteArray thumbnail; // PNG
};

// The x264 quality of a preset, chosen beside the command line's encoder at the same settings.
int qualityValue(VideoToolPreset preset);
// The PNG of the picture at the picture track's start, within 320 × 320.
std::expected<QByteArray, VideoToolFailure> makeThumbnail(const QString& path);
// Reads every packet of every track and decodes the sound to count it; the sound must last as its track.
std::expected<void, VideoToolFailure> verify(const QString& path, const VideoToolInfo& info,
                                             const ArchiveCancellation& cancellation);
// Converts the scratch copy `source` into the open, empty `output` at the preset, then inspects, checks
// against `recorded`, reads whole and thumbnails the result. The caller owns and removes the output.
std::expected<Inspection, VideoToolFailure> convert(const QString& source, int outputFd, const QString& outputPath,
                                                    VideoToolFormat format, VideoToolPreset preset,
                                                    const VideoToolInfo& recorded, const VideoToolProgress& progress,
                                                    const ArchiveCancellation& cancellation);

} // namespace VideoToolCodec

// The worker of the classic video tool: reading up to eight chosen clips, preparing them at a preset
// (under a size target with the preset ladder), checking a destination and exporting the prepared bytes
// into one new folder. Its operations run one at a time on the engine's own thread; a load, preparation
// or export asked for while another of them runs is refused with `busy` at once, never queued. Every
// temporary file lives in a scratch folder made for one step and removed, verified, before the step ends.
class VideoToolEngine final {
public:
    static constexpr qsizetype maximumInputs = 8;
    static constexpr qint64 fileLimit = 134217728;
    static constexpr qint64 loadLimit = 536870912;

    template <typename Value>
    using Outcome = std::expected<Value, VideoToolFailure>;
    // One conversion of one input at one preset; tests put a fake here to rule the ladder.
    using Converter = std::function<Outcome<VideoToolResult>(const VideoToolInput& input, qsizetype index,
                                                             VideoToolPreset preset, VideoToolFormat format,
                                                             const VideoToolProgress& progress,
                                                             const ArchiveCancellation& cancellation)>;

    VideoToolEngine(std::shared_ptr<FileOps> ops, QString scratchBase);
    ~VideoToolEngine(); // waits for the running operation
    VideoToolEngine(const VideoToolEngine&) = delete;
    VideoToolEngine& operator=(const VideoToolEngine&) = delete;

    bool isBusy() const { return m_busy->load(); }
    const QString& scratchBase() const { return m_scratchBase; }
    void setConverter(Converter converter) { m_converter = std::move(converter); }

    QFuture<Outcome<QList<VideoToolInput>>> load(QStringList paths, VideoToolProgress progress,
                                                ArchiveCancellation cancellation = {});
    QFuture<Outcome<VideoToolPreview>> prepare(QList<VideoToolInput> inputs, VideoToolOptions options,
                                               VideoToolProgress progress, ArchiveCancellation cancellation = {});
    QFuture<Outcome<ArchiveDestination>> captureDestination(QString folder);
    QFuture<Outcome<ArchiveOutput>> exportPreview(VideoToolPreview preview, ArchiveDestination destination, QString name,
                                                  VideoToolProgress progress, ArchiveCancellation cancellation = {});

    // The blocking bodies, on the caller's thread.
    static Outcome<QList<VideoToolInput>> loadNow(FileOps& ops, const QString& scratchBase, const QStringList& paths,
                                                  const VideoToolProgress& progress, const ArchiveCancellation& cancellation);
    static Outcome<VideoToolResult> convertNow(FileOps& ops, const QString& scratchBase, const VideoToolInput& input,
                                               qsizetype index, VideoToolPreset preset, VideoToolFormat format,
                                               const VideoToolProgress& progress, const ArchiveCancellation& cancellation);
    static Outcome<VideoToolPreview> prepareNow(const QList<VideoToolInput>& inputs, const VideoToolOptions& options,
                                                const Converter& convert, const VideoToolProgress& progress,
                                                const ArchiveCancellation& cancellation);
    static Outcome<ArchiveOutput> exportNow(FileOps& ops, const VideoToolPreview& preview,
                                            const ArchiveDestination& destination, const QString& name,
                                            const VideoToolProgress& progress, const ArchiveCancellation& cancellation);

    // A codec report about one input as the batch shows it: "clip.mov · part", the input's place.
    static ArchiveProgress itemProgress(const ArchiveProgress& report, qsizetype index, qsizetype count,
                                        const VideoToolInput& input);

private:
    template <typename Value, typename Work>
    QFuture<Outcome<Value>> runExclusive(Work work);

    std::shared_ptr<FileOps> m_ops;
    QString m_scratchBase;
    std::shared_ptr<std::atomic_bool> m_busy = std::make_shared<std::atomic_bool>(false);
    Converter m_converter;
    SerialExecutor m_executor;
};

} // namespace talvorn
