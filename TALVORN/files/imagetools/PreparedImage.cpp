#include "TALVORN/files/imagetools/PreparedImage.h"

#include "TALVORN/files/imagetools/ImageQualityFitter.h"
#include "TALVORN/output/ImageTools.h"

#include <algorithm>

namespace talvorn {

std::expected<PreparedImage, ImageToolError> prepareImage(const QByteArray& bytes, const ImageToolOptions& options,
                                                          const ArchiveCancellation& cancellation)
{
    if (const auto message = options.validationMessage())
        return std::unexpected(ImageToolError::invalidOptions(*message));
    const auto inspected = ImageTools::inspectImageData(bytes, true);
    if (!inspected)
        return std::unexpected(inspected.error());
    const ImageToolFormat format = options.format == ImageToolFormat::original ? inspected->keptFormat
                                                                               : options.format;
    ImageToolBackground background = options.background;
    if (!keepsTransparency(format) && background == ImageToolBackground::preserve) {
        if (inspected->hasAlpha)
            return std::unexpected(ImageToolError::alpha());
        background = ImageToolBackground::white;
    }
    const ImageRenderStep render = [&](qint64 quality, qint64 edge) -> std::expected<EncodedCandidate, ImageToolError> {
        if (isCancelled(cancellation))
            return std::unexpected(ImageToolError::cancelled());
        auto image = ImageTools::decodeImageThumbnail(bytes, edge, background);
        if (!image)
            return std::unexpected(image.error());
        // An opaque picture stays opaque: a see-through channel nobody uses only makes the file larger.
        if (!inspected->hasAlpha && image->hasAlphaChannel())
            *image = image->convertToFormat(QImage::Format_RGB32);
        auto data = ImageTools::encodeImageData(*image, format, quality);
        if (!data)
            return std::unexpected(data.error());
        return EncodedCandidate{*data, *image, usesQuality(format) ? std::optional<qint64>(quality) : std::nullopt};
    };
    std::expected<EncodedCandidate, ImageToolError> candidate;
    if (const auto target = options.perImageTargetBytes()) {
        const qint64 longest = std::max(inspected->width, inspected->height);
        const qint64 startEdge = options.maximumEdge != 0 && options.maximumEdge <= longest ? options.maximumEdge
                                                                                            : longest;
        candidate = ImageBatchQualityFitter::fitImage(startEdge, usesQuality(format), options.quality, *target, render);
    } else {
        candidate = render(options.quality, options.maximumEdge);
    }
    if (!candidate)
        return std::unexpected(candidate.error());
    if (isCancelled(cancellation))
        return std::unexpected(ImageToolError::cancelled());
    const QImage* rendered = &candidate->image;
    const QByteArray* data = &candidate->data;

    // Read the output back as a stranger would: its own type, one whole frame of the rendered size,
    // and still see-through where the source was.
    const QString written = ImageTools::sniffType(*data);
    const bool sameType = written == typeIdentifier(format)
                          || (format == ImageToolFormat::heic && written == QLatin1String("public.heif"));
    const QImage decoded = sameType ? ImageTools::decodeWholeImage(*data).value_or(QImage()) : QImage();
    if (decoded.isNull() || decoded.size() != rendered->size()
        || (background == ImageToolBackground::preserve && inspected->hasAlpha && !decoded.hasAlphaChannel()))
        return std::unexpected(ImageToolError::encode());

    // The thumbnail comes from the picture just read back, not from a second decode of the output: for
    // HEIC, AVIF and PNG that decode is the largest single cost of a prepared picture after the encode.
    const qint64 edge = ImageTools::thumbnailEdge;
    const qint64 longest = std::max(decoded.width(), decoded.height());
    const QImage shown = longest > edge ? decoded.scaled(decoded.size().scaled(int(edge), int(edge), Qt::KeepAspectRatio)
                                                             .expandedTo(QSize(1, 1)),
                                                         Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                        : decoded;
    const auto small = ImageTools::flattenedImage(shown, ImageToolBackground::preserve);
    if (!small)
        return std::unexpected(small.error());
    const auto thumbnail = ImageTools::encodeImageData(*small, ImageToolFormat::png, 100);
    if (!thumbnail)
        return std::unexpected(thumbnail.error());
    return PreparedImage{*data, *thumbnail, rendered->width(), rendered->height(), candidate->quality};
}

} // namespace talvorn
