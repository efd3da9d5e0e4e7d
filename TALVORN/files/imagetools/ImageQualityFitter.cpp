/*
 * Searches for a rendering that fits a byte target by giving up quality first and pixels second.
 * searchEdge() runs the outer loop over the longest edge and asks a callback for a candidate at
 * that edge; for lossy formats the callback is searchQuality(), which tries several qualities
 * there. Both are templates, so a single picture and a whole batch share them through the
 * overloads of sizeOf() and tooLarge(). The encoding itself is done by the render steps that the
 * callers pass in.
 */
#include "TALVORN/files/imagetools/ImageQualityFitter.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace talvorn {
namespace {

// An encoder refusing output over its byte limit, or a batch past its memory guard, means "far too
// large", never a broken picture.
bool tooLarge(const ImageToolError& error)
{
    return error.kind == ImageToolError::Kind::limit || error.kind == ImageToolError::Kind::outputLimit;
}

bool tooLarge(const ImageToolFailure& failure)
{
    // A failure that does not carry an ImageToolError says nothing about size, so it counts as a
    // real failure and ends the search.
    return failure.ownError() && tooLarge(*failure.ownError());
}

qint64 sizeOf(const EncodedCandidate& candidate)
{
    return candidate.data.size();
}

// One whole batch rendering and the sum of its pictures.
struct BatchRendering {
    QList<ImageToolResult> results;
    qint64 total = 0;
};

qint64 sizeOf(const BatchRendering& rendering)
{
    return rendering.total;
}

template <typename Error>
Error encodeError()
{
    return ImageToolError::encode();
}

// The highest quality from `start` down to 10 whose rendering fits `target`: the start, then 10, then
// a bisection between them. Over the target at 10, the smaller of the two comes back.
template <typename Candidate, typename Error, typename Render>
std::expected<Candidate, Error> searchQuality(qint64 start, qint64 target, const Render& render)
{
    // Keeps the start rendering while quality 10 is tried. It stays empty when the start was
    // refused as too large.
    std::optional<Candidate> first;
    auto atStart = render(start);
    if (atStart) {
        if (sizeOf(*atStart) <= 0)
            return std::unexpected(encodeError<Error>());
        // With a start of 10 there is nothing lower to try, so the rendering is returned even over
        // the target.
        if (sizeOf(*atStart) <= target || start == 10)
            return atStart;
        first = std::move(*atStart);
    } else if (!tooLarge(atStart.error()) || start == 10) {
        return atStart;
    }

    auto atTen = render(10);
    if (!atTen) {
        if (tooLarge(atTen.error()) && first)
            return std::move(*first);
        return atTen;
    }
    if (sizeOf(*atTen) <= 0)
        return std::unexpected(encodeError<Error>());
    if (sizeOf(*atTen) > target) {
        if (first && sizeOf(*first) < sizeOf(*atTen))
            return std::move(*first);
        return atTen;
    }
    Candidate best = std::move(*atTen);
    // Both ends have been rendered already, so only the qualities between them remain. A start of
    // 85 leaves 11 to 84 and tries 47 first; if that fits, 48 to 84 follow, otherwise 11 to 46.
    // Even a start of 100 needs at most 7 more renderings, and a start of 11 needs none.
    qint64 low = 11, high = start - 1;
    while (low <= high) {
        const qint64 middle = (low + high) / 2;
        auto tried = render(middle);
        // Each fitting quality is higher than the last one, so it simply replaces the best.
        if (tried && sizeOf(*tried) > 0 && sizeOf(*tried) <= target) {
            best = std::move(*tried);
            low = middle + 1;
        } else if (!tried && !tooLarge(tried.error())) {
            return tried;
        } else {
            high = middle - 1;
        }
    }
    return best;
}

// The edge loop: the candidate at each edge, stepping the edge down by √(target ÷ size) × 0.92 held
// within 0.5 to 0.8 until the floor; the smallest over-target candidate when nothing fits.
template <typename Candidate, typename Error, typename Make>
std::expected<Candidate, Error> searchEdge(qint64 startEdge, qint64 target, const Make& candidateAt,
                                           const ArchiveCancellation& cancellation)
{
    // A picture that starts at or below 640 pixels has its own edge as the floor, so it gets one
    // pass and is not enlarged.
    const qint64 floor = std::min(ImageBatchQualityFitter::floorEdge, startEdge);
    std::optional<Candidate> fallback;
    qint64 edge = startEdge;
    while (true) {
        auto candidate = candidateAt(edge);
        // A candidate refused as too large has no known size, so four times the target is assumed.
        // That gives √0.25 × 0.92 = 0.46, which the clamp raises to 0.5: the edge is halved.
        qint64 size = 4 * target;
        if (candidate) {
            if (sizeOf(*candidate) <= 0)
                return std::unexpected(encodeError<Error>());
            if (sizeOf(*candidate) <= target)
                return candidate;
            size = sizeOf(*candidate);
            if (!fallback || size < sizeOf(*fallback))
                fallback = std::move(*candidate);
        } else if (!tooLarge(candidate.error())) {
            return candidate;
        }
        if (edge <= floor)
            break;
        // At twice the target the factor is about 0.65, so an edge of 4000 becomes 2602. The upper
        // bound of 0.8 makes the edge shrink on every pass until it meets the floor, which is what
        // ends the loop.
        const double factor = std::clamp(std::sqrt(double(target) / double(size)) * 0.92, 0.5, 0.8);
        edge = std::max(floor, qint64(double(edge) * factor));
        if (isCancelled(cancellation))
            return std::unexpected(Error(ImageToolError::cancelled()));
    }
    // Nothing was kept, so every edge was refused as too large without giving a picture.
    if (!fallback)
        return std::unexpected(Error(ImageToolError::outputLimit()));
    return std::move(*fallback);
}

} // namespace

std::expected<EncodedCandidate, ImageToolError>
ImageBatchQualityFitter::fitQuality(qint64 startQuality, qint64 target, const ImageRenderStep& render, qint64 edge)
{
    if (startQuality < 10 || startQuality > 100 || target < 1 || target > targetLimit)
        return std::unexpected(ImageToolError::encode());
    return searchQuality<EncodedCandidate, ImageToolError>(startQuality, target,
                                                           [&](qint64 quality) { return render(quality, edge); });
}

std::expected<EncodedCandidate, ImageToolError> ImageBatchQualityFitter::fitImage(qint64 startEdge, bool lossy,
                                                                                  qint64 quality, qint64 target,
                                                                                  const ImageRenderStep& render)
{
    if (target < 1 || target > targetLimit || quality < 10 || quality > 100 || startEdge < 1 || startEdge > 24'000)
        return std::unexpected(ImageToolError::encode());
    // A quality search that misses the target still returns its smallest candidate; searchEdge()
    // measures it again and keeps it as a possible fallback. No cancellation is passed, so a
    // cancelled render step has to report that itself.
    return searchEdge<EncodedCandidate, ImageToolError>(
        startEdge, target,
        [&](qint64 edge) { return lossy ? fitQuality(quality, target, render, edge) : render(100, edge); }, {});
}

std::expected<QList<ImageToolResult>, ImageToolFailure>
ImageBatchQualityFitter::fitBatch(qint64 startQuality, qint64 startEdge, qint64 target, bool lossy,
                                  const QStringList& archivePaths, const ImageBatchRenderStep& render,
                                  const ImageToolProgress& progress, const ArchiveCancellation& cancellation)
{
    if (target < 1 || target > targetLimit || startEdge < 1 || startEdge > 24'000 || startQuality < 10
        || startQuality > 100)
        return std::unexpected(ImageToolError::encode());
    if (isCancelled(cancellation))
        return std::unexpected(ImageToolError::cancelled());
    const qsizetype count = archivePaths.size();
    // Renders the batch from the first picture again for each quality and edge tried, so progress
    // restarts too; the phase text shows which attempt is running. With no paths the total stays
    // 0, which the search reports as an encode error.
    auto renderBatch = [&](qint64 quality, qint64 edge) -> std::expected<BatchRendering, ImageToolFailure> {
        BatchRendering rendering;
        const QString phase = QStringLiteral("Fitting Batch · %1 px · %2%").arg(edge).arg(quality);
        for (qsizetype i = 0; i < count; ++i) {
            if (isCancelled(cancellation))
                return std::unexpected(ImageToolError::cancelled());
            if (progress)
                progress(ArchiveProgress{phase, archivePaths.at(i), i, count, 0});
            auto result = render(i, quality, edge);
            if (!result) {
                if (result.error().isCancellation())
                    return std::unexpected(result.error());
                return std::unexpected(ImageToolError::item(archivePaths.at(i), result.error().message));
            }
            const qint64 size = result->data.size();
            // Tested before the picture is added, so the kept data stays within the limit. The
            // error counts as too large, so the search goes on with a lower quality or a smaller
            // edge.
            if (rendering.total + size > batchMemoryLimit)
                return std::unexpected(ImageToolError::outputLimit());
            rendering.total += size;
            rendering.results.append(std::move(*result));
        }
        if (isCancelled(cancellation))
            return std::unexpected(ImageToolError::cancelled());
        return rendering;
    };
    auto chosen = searchEdge<BatchRendering, ImageToolFailure>(
        startEdge, target,
        [&](qint64 edge) -> std::expected<BatchRendering, ImageToolFailure> {
            if (!lossy)
                return renderBatch(100, edge);
            return searchQuality<BatchRendering, ImageToolFailure>(
                startQuality, target, [&](qint64 quality) { return renderBatch(quality, edge); });
        },
        cancellation);
    if (!chosen)
        return std::unexpected(chosen.error());
    return std::move(chosen->results);
}

} // namespace talvorn
