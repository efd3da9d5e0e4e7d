#include "TALVORN/files/imagetools/ImageQualityFitter.h"

#include <algorithm>
#include <cmath>

namespace talvorn {
namespace {

// An encoder refusing output over its byte limit means "far too large", never a broken picture.
bool tooLarge(const ImageToolError& error)
{
    return error.kind == ImageToolError::Kind::limit;
}

} // namespace

std::expected<EncodedCandidate, ImageToolError>
ImageBatchQualityFitter::fitQuality(qint64 startQuality, qint64 target, const ImageRenderStep& render, qint64 edge)
{
    if (startQuality < 10 || startQuality > 100 || target < 1 || target > targetLimit)
        return std::unexpected(ImageToolError::encode());
    std::optional<EncodedCandidate> first;
    auto atStart = render(startQuality, edge);
    if (atStart) {
        if (atStart->data.isEmpty())
            return std::unexpected(ImageToolError::encode());
        if (atStart->data.size() <= target || startQuality == 10)
            return atStart;
        first = std::move(*atStart);
    } else if (!tooLarge(atStart.error()) || startQuality == 10) {
        return atStart;
    }

    auto atTen = render(10, edge);
    if (!atTen) {
        if (tooLarge(atTen.error()) && first)
            return *first;
        return atTen;
    }
    if (atTen->data.isEmpty())
        return std::unexpected(ImageToolError::encode());
    if (atTen->data.size() > target)
        return first && first->data.size() < atTen->data.size() ? *first : *atTen;
    EncodedCandidate best = std::move(*atTen);
    qint64 low = 11, high = startQuality - 1;
    while (low <= high) {
        const qint64 middle = (low + high) / 2;
        auto tried = render(middle, edge);
        if (tried && !tried->data.isEmpty() && tried->data.size() <= target) {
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

std::expected<EncodedCandidate, ImageToolError> ImageBatchQualityFitter::fitImage(qint64 startEdge, bool lossy,
                                                                                  qint64 quality, qint64 target,
                                                                                  const ImageRenderStep& render)
{
    if (target < 1 || target > targetLimit || quality < 10 || quality > 100 || startEdge < 1 || startEdge > 24'000)
        return std::unexpected(ImageToolError::encode());
    const qint64 floor = std::min(floorEdge, startEdge);
    std::optional<EncodedCandidate> fallback;
    qint64 edge = startEdge;
    while (true) {
        auto candidate = lossy ? fitQuality(quality, target, render, edge) : render(100, edge);
        qint64 size = 4 * target;
        if (candidate) {
            if (candidate->data.isEmpty())
                return std::unexpected(ImageToolError::encode());
            if (candidate->data.size() <= target)
                return candidate;
            size = candidate->data.size();
            if (!fallback || size < fallback->data.size())
                fallback = std::move(*candidate);
        } else if (!tooLarge(candidate.error())) {
            return candidate;
        }
        if (edge <= floor)
            break;
        const double factor = std::clamp(std::sqrt(double(target) / double(size)) * 0.92, 0.5, 0.8);
        edge = std::max(floor, qint64(double(edge) * factor));
    }
    if (!fallback)
        return std::unexpected(ImageToolError::limit());
    return *fallback;
}

} // namespace talvorn
