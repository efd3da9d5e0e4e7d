#pragma once

#include "TALVORN/files/imagetools/ImageToolError.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <expected>

namespace talvorn {

// What a strict inspection found in one image.
struct ImageInspection {
    // Pixel size, turned for the image's orientation (orientations 5 to 8 swap them).
    qint64 width = 0;
    qint64 height = 0;
    bool hasAlpha = false;
    // "public.png" or "public.jpeg".
    QString format;
};

// Reading, decoding and encoding images for the tools that take images from outside. Pure functions
// of their arguments; safe on any thread.
class ImageTools final {
public:
    static constexpr qint64 inspectionByteLimit = 33'554'432;
    static constexpr qint64 sideLimit = 24'000;
    static constexpr qint64 pixelLimit = 24'000'000;
    static constexpr qint64 encodedByteLimit = 134'217'728;

    // Accepts exactly one complete PNG or JPEG image of 8 bits or fewer per component, 1 to 24,000
    // pixels a side and at most 24,000,000 pixels, in a standard-range colour space, not animated,
    // with no second image (gain maps and depth images travel as one) and an orientation from 1 to 8.
    // Over 32 MiB: `limit`; anything else refused: `unsupported`.
    static std::expected<ImageInspection, ImageToolError> inspectImageData(const QByteArray& bytes);

    // The first image, orientation applied, at most `longerEdgeLimit` pixels on its longer edge, as
    // 8-bit sRGB with premultiplied alpha on a transparent background.
    static std::expected<QImage, ImageToolError> decodeImageThumbnail(const QByteArray& bytes,
                                                                      qint64 longerEdgeLimit);

    // The image encoded in `format` ("png", "jpeg"); `quality` from 0 to 100 where the format has one.
    static std::expected<QByteArray, ImageToolError> encodeImageData(const QImage& image,
                                                                    const QByteArray& format, int quality);

    // One complete, still (not animated), standard-range PNG of at most 8 bits per sample, judged from
    // its chunks without decoding.
    static bool isStillPNG(const QByteArray& bytes);

    // The content's own type, whatever it was offered as: "public.png", "public.jpeg", "public.tiff",
    // or empty for anything else.
    static QString sniffType(const QByteArray& bytes);
};

} // namespace talvorn
