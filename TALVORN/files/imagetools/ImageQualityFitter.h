#pragma once

#include "TALVORN/output/ImageToolError.h"
#include "TALVORN/files/imagetools/ImageToolFailure.h"
#include "TALVORN/files/imagetools/ImageToolRecords.h"
#include "TALVORN/output/ArchiveCancellation.h"

#include <QByteArray>
#include <QImage>

#include <expected>
#include <functional>
#include <optional>
#include <QList>

namespace talvorn {

// One picture encoded at one quality and longest edge, with the bitmap that was encoded.
struct EncodedCandidate {
    QByteArray data;
    QImage image;
    std::optional<qint64> quality; // none for a lossless format
};

// Renders and encodes one picture at a quality and a longest edge.
using ImageRenderStep = std::function<std::expected<EncodedCandidate, ImageToolError>(qint64 quality, qint64 edge)>;

// The searches that bring one encoded picture under a byte target: quality first (lossy formats only),
// then the longest edge in steps down to 640 pixels. When even the floor does not fit, the smallest
// result found comes back over the target and the caller judges it.
// One picture of a batch rendered at one quality and longest edge: its result with the output name,
// quality, target and quarantine filled in. Reads the source again, so it fails when the file changed.
using ImageBatchRenderStep =
    std::function<std::expected<ImageToolResult, ImageToolFailure>(qsizetype index, qint64 quality, qint64 edge)>;

class ImageBatchQualityFitter final {
public:
    static constexpr qint64 floorEdge = 640;
    static constexpr qint64 targetLimit = 134'217'728;
    static constexpr qint64 batchMemoryLimit = 268'435'456;

    // The highest quality from `startQuality` down to 10 whose rendering at `edge` fits `target`: the
    // start, then 10, then a bisection between them.
    static std::expected<EncodedCandidate, ImageToolError> fitQuality(qint64 startQuality, qint64 target,
                                                                      const ImageRenderStep& render, qint64 edge);

    // The picture fitted from `startEdge`: for a lossy format the quality search at each edge, for a
    // lossless one a single rendering; the edge then shrinks by √(target ÷ size) × 0.92, held within
    // 0.5 to 0.8, never below the floor.
    static std::expected<EncodedCandidate, ImageToolError> fitImage(qint64 startEdge, bool lossy, qint64 quality,
                                                                    qint64 target, const ImageRenderStep& render);

    // The whole batch fitted under `target` for the sum of its pictures, every picture rendered with one
    // shared quality and one shared longest edge by `render`; the same concessions as `fitImage`, applied
    // to whole renderings. `archivePaths` name the inputs in order (progress, failures). A rendering
    // past 256 MiB counts as too large; a picture that fails ends the rendering as an `item` failure
    // naming it; a cancellation passes unchanged.
    static std::expected<QList<ImageToolResult>, ImageToolFailure>
    fitBatch(qint64 startQuality, qint64 startEdge, qint64 target, bool lossy, const QStringList& archivePaths,
             const ImageBatchRenderStep& render, const ImageToolProgress& progress,
             const ArchiveCancellation& cancellation = {});
};

} // namespace talvorn
