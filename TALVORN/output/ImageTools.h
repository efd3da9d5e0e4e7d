#pragma once

#include "TALVORN/output/ImageToolError.h"
#include "TALVORN/output/ImageToolFormat.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <expected>

namespace talvorn {

// What an inspection found in one image.
struct ImageInspection {
    // Pixel size, turned for the image's orientation (orientations 5 to 8 swap them).
    qint64 width = 0;
    qint64 height = 0;
    bool hasAlpha = false;
    // The content's type identifier: "public.png", "public.jpeg", "com.compuserve.gif"…
    QString format;
    // What "Keep format" writes for it; the strict mode only gives JPEG or PNG.
    ImageToolFormat keptFormat = ImageToolFormat::png;
    // The short title of its kind: "JPEG", "GIF"…
    QString kind;
};

// A picture read back: the size it has whole, and the picture itself, whole or made smaller.
struct ImageReadBack {
    QSize size;
    QImage picture;
};

// Reading, decoding and encoding images for every tool that takes images from outside: the one place
// where outside picture bytes meet a decoder. Pure functions of their arguments; safe on any thread.
class ImageTools final {
public:
    static constexpr qint64 inspectionByteLimit = 33'554'432;
    static constexpr qint64 sideLimit = 24'000;
    static constexpr qint64 pixelLimit = 24'000'000;
    static constexpr qint64 encodedByteLimit = 134'217'728;
    static constexpr qint64 thumbnailEdge = 320;

    // The strict mode (`allowsAnyFormat` false) accepts exactly one complete PNG or JPEG image of 8 bits
    // or fewer per component in a standard-range colour space, not animated, with no second image (gain
    // maps and depth images travel as one). The any-format mode takes the first frame of any picture
    // the decoders here read, known by its content's bytes. Both want an orientation from 1 to 8.
    // Over 32 MiB, a side outside 1 to 24,000 pixels or over 24,000,000 pixels: `limit`; anything else
    // refused: `unsupported`.
    static std::expected<ImageInspection, ImageToolError> inspectImageData(const QByteArray& bytes,
                                                                          bool allowsAnyFormat = false);

    // The first image, orientation applied, decoded at most `longerEdgeLimit` pixels on its longer edge
    // (0: its own size; never enlarged), as 8-bit sRGB: premultiplied alpha for `preserve`, else opaque
    // on white or black.
    static std::expected<QImage, ImageToolError>
    decodeImageThumbnail(const QByteArray& bytes, qint64 longerEdgeLimit,
                         ImageToolBackground background = ImageToolBackground::preserve);

    // The image encoded in `format` with no metadata or colour profile; `quality` from 10 to 100 for
    // the lossy formats, ignored by the others. `original` or a format no writer here can write:
    // `encode`; over 128 MiB: `limit`.
    static std::expected<QByteArray, ImageToolError> encodeImageData(const QImage& image, ImageToolFormat format,
                                                                    qint64 quality);

    // A small picture (a thumbnail) as an 8-bit PNG, RGB when it is opaque, else RGBA, made for speed
    // rather than size; empty for a null image.
    static QByteArray thumbnailPNG(const QImage& image);

    // A short title for a type identifier: "JPEG", "HEIF", "GIF"…, else "Image".
    static QString imageKindTitle(const QString& typeIdentifier);

    // A written picture read back to check it, through the one decoder its content's bytes name, upright:
    // its whole size, and the picture at most `longerEdgeLimit` pixels on its longer edge (0: whole) with
    // every coded byte decoded on the way (a JPEG straight at an eighth of its size). Else `decode`.
    static std::expected<ImageReadBack, ImageToolError> readBackImage(const QByteArray& bytes, qint64 longerEdgeLimit);

    // In sRGB, premultiplied for `preserve`, else opaque on the background's colour.
    static std::expected<QImage, ImageToolError> flattenedImage(QImage image, ImageToolBackground background);

    // One complete, still (not animated), standard-range PNG of at most 8 bits per sample, judged from
    // its chunks without decoding.
    static bool isStillPNG(const QByteArray& bytes);
    // One complete, still, standard-range PNG that is refused only for its 16 bits per sample: what
    // painting and scanning programs put on the clipboard, and what 8-bit samples show the same.
    static bool isDeepStillPNG(const QByteArray& bytes);

    // The content's own type, whatever it was offered as: "public.png", "public.jpeg", "public.tiff",
    // "com.compuserve.gif", "com.microsoft.bmp", "org.webmproject.webp", "public.heic", "public.avif",
    // or empty for anything else.
    static QString sniffType(const QByteArray& bytes);
};

} // namespace talvorn
