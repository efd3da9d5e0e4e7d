#include "TALVORN/files/imagetools/PreparedImage.h"

#include "TALVORN/files/imagetools/ImageQualityFitter.h"
#include "TALVORN/output/ImageTools.h"

#include <algorithm>

namespace talvorn {

std::expected<PreparedImage, ImageToolError> prepareImage(const QByteArray& bytes, const ImageToolOptions& options,
                                                          const ArchiveCancellation& cancellation, const ImageToolInfo* known)
{
    if (const auto message = options.validationMessage())
        return std::unexpected(ImageToolError::invalidOptions(*message));
    std::optional<ImageToolInfo> info;
    if (known) {
        info = *known;
    } else {
        const auto inspected = ImageTools::inspectImageData(bytes, true);
        if (!inspected)
            return std::unexpected(inspected.error());
        info = ImageToolInfo{inspected->width, inspected->height, inspected->hasAlpha, inspected->keptFormat,
                             inspected->kind};
    }
    const ImageToolInfo* inspected = &*info;
    const ImageToolFormat format = options.format == ImageToolFormat::original ? inspected->format : options.format;
    ImageToolBackground background = options.background;
    if (!keepsTransparency(format) && background == ImageToolBackground::preserve) {
        if (inspected->hasAlpha)
            return std::unexpected(ImageToolError::alpha());
        background = ImageToolBackground::white;
    }
    // An opaque picture stays opaque: a see-through channel nobody uses only makes the file larger, and
    // drawn on a background it is the same picture without two conversions of every pixel.
    const ImageToolBackground drawnOn = inspected->hasAlpha ? background : ImageToolBackground::white;
    const ImageRenderStep render = [&](qint64 quality, qint64 edge) -> std::expected<EncodedCandidate, ImageToolError> {
        if (isCancelled(cancellation))
            return std::unexpected(ImageToolError::cancelled());
        auto image = ImageTools::decodeImageThumbnail(bytes, edge, drawnOn);
        if (!image)
            return std::unexpected(image.error());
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
    // Read back at the thumbnail's size, which still decodes all of it: the thumbnail is the picture
    // just read, not a second decode of the output, and a whole-size bitmap is never made for it.
    const auto back = sameType ? ImageTools::readBackImage(*data, ImageTools::thumbnailEdge)
                               : std::expected<ImageReadBack, ImageToolError>(std::unexpected(ImageToolError::encode()));
    if (!back || back->size != rendered->size()
        || (background == ImageToolBackground::preserve && inspected->hasAlpha && !back->picture.hasAlphaChannel()))
        return std::unexpected(ImageToolError::encode());
    const auto small = ImageTools::flattenedImage(back->picture, inspected->hasAlpha ? ImageToolBackground::preserve
                                                                                    : ImageToolBackground::white);
    if (!small)
        return std::unexpected(small.error());
    const QByteArray thumbnail = ImageTools::thumbnailPNG(*small);
    if (thumbnail.isEmpty())
        return std::unexpected(ImageToolError::encode());
    return PreparedImage{*data, thumbnail, rendered->width(), rendered->height(), candidate->quality};
}

} // namespace talvorn
