#include "TALVORN/output/ImageTools.h"

#include "TALVORN/output/ImageHeif.h"
#include "TALVORN/kit/ScaledPicture.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <map>
#include <optional>

namespace talvorn {
namespace {

const QByteArray pngSignature = QByteArray::fromHex("89504e470d0a1a0a");

quint32 bigEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

struct Facts {
    int orientation = 1;
    // False when the picture is complete but is one the strict mode refuses (deep, animated, HDR, with
    // a second image).
    bool plain = true;
    // More than 8 bits per sample: the one refusal that narrowing the samples undoes.
    bool deep = false;
    // Animated or high dynamic range: what narrowing would change the look of.
    bool moving = false;
};

// Walks the PNG chunks without decoding: the image must be one complete PNG; `plain` when it is still,
// standard-range and of at most 8 bits per sample.
std::optional<Facts> checkPng(const QByteArray& bytes)
{
    Facts facts;
    qsizetype offset = pngSignature.size();
    bool sawHeader = false;
    while (offset + 12 <= bytes.size()) {
        const qsizetype length = bigEndian32(bytes.constData() + offset);
        const QByteArray type = bytes.mid(offset + 4, 4);
        if (offset + 12 + length > bytes.size())
            return std::nullopt;
        const char* data = bytes.constData() + offset + 8;
        if (!sawHeader) {
            if (type != "IHDR" || length != 13)
                return std::nullopt;
            const auto bitDepth = static_cast<unsigned char>(data[8]);
            if (bitDepth > 8) {
                facts.plain = false;
                facts.deep = true;
            }
            sawHeader = true;
        } else if (type == "acTL") {
            facts.plain = false; // animated
            facts.moving = true;
        } else if (type == "cICP" && length >= 2) {
            const auto transfer = static_cast<unsigned char>(data[1]);
            if (transfer == 16 || transfer == 18) { // PQ or HLG: high dynamic range
                facts.plain = false;
                facts.moving = true;
            }
        } else if (type == "IEND") {
            return offset + 12 + length == bytes.size() ? std::optional<Facts>(facts) : std::nullopt;
        }
        offset += 12 + length;
    }
    return std::nullopt; // no end chunk: incomplete
}

int exifOrientation(const QByteArray& tiff)
{
    if (tiff.size() < 8)
        return 1;
    const bool little = tiff.startsWith("II");
    if (!little && !tiff.startsWith("MM"))
        return 1;
    const auto* b = reinterpret_cast<const unsigned char*>(tiff.constData());
    auto read16 = [&](qsizetype at) -> quint32 {
        return little ? quint32(b[at]) | (quint32(b[at + 1]) << 8) : (quint32(b[at]) << 8) | quint32(b[at + 1]);
    };
    auto read32 = [&](qsizetype at) -> quint32 {
        return little ? read16(at) | (read16(at + 2) << 16) : (read16(at) << 16) | read16(at + 2);
    };
    // In 64 bits: an offset near 2^32 would wrap a 32-bit sum back inside the buffer.
    const qsizetype directory = read32(4);
    if (directory + 2 > tiff.size())
        return 1;
    const quint32 count = read16(directory);
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype entry = directory + 2 + qsizetype(i) * 12;
        if (entry + 12 > tiff.size())
            return 1;
        if (read16(entry) == 0x0112)
            return int(read16(entry + 8));
    }
    return 1;
}

// Walks the JPEG segments up to the scan: an end-of-image marker after the scan and an orientation from
// 1 to 8; `plain` with 8-bit samples, no second picture (MPF) and no gain map.
std::optional<Facts> checkJpeg(const QByteArray& bytes)
{
    Facts facts;
    qsizetype offset = 2;
    while (offset + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[offset]) != 0xFF)
            return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes[offset + 1]);
        if (marker == 0xFF) {
            ++offset;
            continue;
        }
        const qsizetype length = (qsizetype(static_cast<unsigned char>(bytes[offset + 2])) << 8)
                                 | static_cast<unsigned char>(bytes[offset + 3]);
        if (length < 2 || offset + 2 + length > bytes.size())
            return std::nullopt;
        const QByteArray segment = bytes.mid(offset + 4, length - 2);
        const bool frame = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8
                           && marker != 0xCC;
        if (frame && (segment.isEmpty() || static_cast<unsigned char>(segment[0]) != 8))
            facts.plain = false;
        if (marker == 0xE1 && segment.startsWith(QByteArray("Exif\0\0", 6)))
            facts.orientation = exifOrientation(segment.mid(6));
        if (marker == 0xE1 && segment.contains("hdrgm:"))
            facts.plain = false;
        if (marker == 0xE2 && segment.startsWith(QByteArray("MPF\0", 4)))
            facts.plain = false;
        if (marker == 0xDA) {
            if (!bytes.endsWith(QByteArray::fromHex("ffd9")))
                return std::nullopt;
            if (facts.orientation < 1 || facts.orientation > 8)
                return std::nullopt;
            return facts;
        }
        offset += 2 + length;
    }
    return std::nullopt;
}

// The one decoder each sniffed type may reach: never one chosen by a file's name or by guessing.
QByteArray readerFormat(const QString& type)
{
    static const std::map<QString, QByteArray> formats{
        {QStringLiteral("public.png"), "png"},           {QStringLiteral("public.jpeg"), "jpeg"},
        {QStringLiteral("public.tiff"), "tiff"},         {QStringLiteral("com.compuserve.gif"), "gif"},
        {QStringLiteral("com.microsoft.bmp"), "bmp"},    {QStringLiteral("org.webmproject.webp"), "webp"},
        {QStringLiteral("public.heic"), "heic"},         {QStringLiteral("public.heif"), "heif"},
        {QStringLiteral("public.avif"), "avif"},
    };
    const auto found = formats.find(type);
    return found == formats.end() ? QByteArray() : found->second;
}

// HEIF pictures (HEIC, AVIF) go to libheif, which applies their own rotation and mirroring; Qt's
// readers see none of them.
bool isHeifType(const QString& type)
{
    return type == QLatin1String("public.heic") || type == QLatin1String("public.heif") || type == QLatin1String("public.avif");
}

QByteArray writerFormat(ImageToolFormat format)
{
    switch (format) {
    case ImageToolFormat::original: return {};
    case ImageToolFormat::jpeg: return "jpeg";
    case ImageToolFormat::png: return "png";
    case ImageToolFormat::heic: return "heic";
    case ImageToolFormat::avif: return "avif";
    case ImageToolFormat::webp: return "webp";
    case ImageToolFormat::tiff: return "tiff";
    }
    return {};
}

// The pixels alone, in sRGB: no text chunks and nothing else the source carried along. The sRGB tag
// stays, so that a picture read back compares equal to the bitmap it was written from. `bare` only looks
// at the pixels `pixels` holds (a 12-megapixel copy costs as much as a tenth of the encode), so it is
// used while both live.
struct BarePixels {
    QImage pixels;
    QImage bare;

    explicit BarePixels(const QImage& image)
        : pixels(image.hasAlphaChannel() ? image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                         : image.convertToFormat(QImage::Format_RGB32))
    {
        const QColorSpace srgb(QColorSpace::SRgb);
        if (pixels.colorSpace().isValid() && pixels.colorSpace() != srgb)
            pixels.convertToColorSpace(srgb);
        bare = QImage(pixels.constBits(), pixels.width(), pixels.height(), pixels.bytesPerLine(), pixels.format());
        if (pixels.colorSpace().isValid())
            bare.setColorSpace(srgb);
    }
};

void appendChunk(QByteArray& png, const char (&type)[5], const QByteArray& body)
{
    char length[4];
    qToBigEndian(quint32(body.size()), length);
    png.append(length, 4);
    const qsizetype start = png.size();
    png.append(type, 4);
    png.append(body);
    char crc[4];
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(png.constData() + start), uInt(png.size() - start))), crc);
    png.append(crc, 4);
}

} // namespace

// Qt's PNG writer tries every row filter on every row and deflates at zlib's default level, which took
// longer than drawing a PDF page or decoding a photograph at an eighth of its size; one filter (each
// byte less the one a pixel to its left, which suits photographs, text and flat colour alike) at zlib's
// fastest level keeps the picture lossless for a fraction of the time.
QByteArray ImageTools::thumbnailPNG(const QImage& image)
{
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels = image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    const int width = pixels.width();
    const int height = pixels.height();
    if (pixels.isNull() || width < 1 || height < 1)
        return {};
    const qsizetype channels = alpha ? 4 : 3;
    const qsizetype stride = qsizetype(width) * channels;
    QByteArray filtered((stride + 1) * height, Qt::Uninitialized);
    for (int y = 0; y < height; ++y) {
        const uchar* line = pixels.constScanLine(y);
        char* out = filtered.data() + (stride + 1) * y;
        out[0] = 1; // Sub
        for (qsizetype x = 0; x < channels; ++x)
            out[1 + x] = char(line[x]);
        for (qsizetype x = channels; x < stride; ++x)
            out[1 + x] = char(uchar(line[x] - line[x - channels]));
    }
    uLongf packedSize = compressBound(uLong(filtered.size()));
    QByteArray packed(qsizetype(packedSize), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(filtered.constData()),
                  uLong(filtered.size()), Z_BEST_SPEED) != Z_OK)
        return {};
    packed.truncate(qsizetype(packedSize));

    QByteArray header(13, '\0');
    qToBigEndian(quint32(width), header.data());
    qToBigEndian(quint32(height), header.data() + 4);
    header[8] = 8;                 // bits per channel
    header[9] = alpha ? 6 : 2;     // truecolour, with alpha or without
    QByteArray png = pngSignature;
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

bool ImageTools::isStillPNG(const QByteArray& bytes)
{
    if (!bytes.startsWith(pngSignature))
        return false;
    const auto facts = checkPng(bytes);
    return facts && facts->plain;
}

bool ImageTools::isDeepStillPNG(const QByteArray& bytes)
{
    if (!bytes.startsWith(pngSignature))
        return false;
    const auto facts = checkPng(bytes);
    return facts && facts->deep && !facts->moving;
}

QString ImageTools::sniffType(const QByteArray& bytes)
{
    if (bytes.startsWith(pngSignature))
        return QStringLiteral("public.png");
    if (bytes.startsWith(QByteArray::fromHex("ffd8ff")))
        return QStringLiteral("public.jpeg");
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("public.tiff");
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return QStringLiteral("com.compuserve.gif");
    if (bytes.startsWith("BM") && bytes.size() >= 26)
        return QStringLiteral("com.microsoft.bmp");
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return QStringLiteral("org.webmproject.webp");
    if (bytes.mid(4, 4) == "ftyp") {
        const QByteArray brand = bytes.mid(8, 4);
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis")
            return QStringLiteral("public.heic");
        if (brand == "avif" || brand == "avis")
            return QStringLiteral("public.avif");
        if (brand == "mif1" || brand == "msf1")
            return QStringLiteral("public.heif");
    }
    return {};
}

QString ImageTools::imageKindTitle(const QString& typeIdentifier)
{
    for (const ImageToolFormat format : allImageToolFormats()) {
        if (ImageToolFormat::original != format && talvorn::typeIdentifier(format) == typeIdentifier)
            return title(format);
    }
    static const std::map<QString, QString> others{
        {QStringLiteral("public.heif"), QStringLiteral("HEIF")},
        {QStringLiteral("com.compuserve.gif"), QStringLiteral("GIF")},
        {QStringLiteral("com.microsoft.bmp"), QStringLiteral("BMP")},
        {QStringLiteral("public.jpeg-2000"), QStringLiteral("JPEG 2000")},
    };
    const auto found = others.find(typeIdentifier);
    return found == others.end() ? QStringLiteral("Image") : found->second;
}

std::expected<ImageInspection, ImageToolError> ImageTools::inspectImageData(const QByteArray& bytes,
                                                                            bool allowsAnyFormat)
{
    if (bytes.size() > inspectionByteLimit)
        return std::unexpected(ImageToolError::limit());
    const QString type = sniffType(bytes);
    const bool png = type == QLatin1String("public.png");
    const bool jpeg = type == QLatin1String("public.jpeg");
    const QByteArray decoder = readerFormat(type);
    if (decoder.isEmpty() || (!allowsAnyFormat && !png && !jpeg))
        return std::unexpected(ImageToolError::unsupported());
    std::optional<Facts> facts = Facts{};
    if (png)
        facts = checkPng(bytes);
    else if (jpeg)
        facts = checkJpeg(bytes);
    if (!facts || (!allowsAnyFormat && !facts->plain))
        return std::unexpected(ImageToolError::unsupported());

    if (isHeifType(type)) {
        const std::optional<ImageHeif::Facts> heif = ImageHeif::inspect(bytes);
        if (!heif)
            return std::unexpected(ImageToolError::unsupported());
        const qint64 w = heif->width, h = heif->height;
        if (w < 1 || h < 1 || w > sideLimit || h > sideLimit || w > pixelLimit / h)
            return std::unexpected(ImageToolError::limit());
        const std::optional<QImage> image = ImageHeif::decode(bytes);
        if (!image)
            return std::unexpected(ImageToolError::unsupported());
        const bool alpha = image->hasAlphaChannel();
        return ImageInspection{image->width(), image->height(), alpha, type, outputImageToolFormat(type, alpha),
                               imageKindTitle(type)};
    }

    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, decoder);
    reader.setAutoTransform(false);
    if (!reader.canRead() || (!allowsAnyFormat && reader.imageCount() > 1))
        return std::unexpected(ImageToolError::unsupported());
    const QSize size = reader.size();
    const qint64 w = size.width(), h = size.height();
    if (!size.isValid())
        return std::unexpected(ImageToolError::unsupported());
    if (w < 1 || h < 1 || w > sideLimit || h > sideLimit || w > pixelLimit / h)
        return std::unexpected(ImageToolError::limit());
    const bool turned = facts->orientation >= 5 || (reader.transformation() & QImageIOHandler::TransformationRotate90);
    // A JPEG is read through at an eighth of its size: every coded block is still decoded, so a damaged
    // picture is refused as before, for a quarter of the work (it never has a see-through channel).
    const QSize read = jpeg ? QSize(int((w + 7) / 8), int((h + 7) / 8)) : size;
    if (read != size)
        reader.setScaledSize(read);
    const QImage image = reader.read();
    if (image.isNull() || image.size() != read)
        return std::unexpected(ImageToolError::unsupported());
    const bool alpha = image.hasAlphaChannel();
    const ImageToolFormat kept = allowsAnyFormat ? outputImageToolFormat(type, alpha)
                                                 : (jpeg ? ImageToolFormat::jpeg : ImageToolFormat::png);
    return ImageInspection{turned ? h : w, turned ? w : h, alpha, type, kept, imageKindTitle(type)};
}

std::expected<QImage, ImageToolError> ImageTools::decodeImageThumbnail(const QByteArray& bytes, qint64 longerEdgeLimit,
                                                                       ImageToolBackground background)
{
    const QString type = sniffType(bytes);
    const QByteArray decoder = readerFormat(type);
    if (decoder.isEmpty() || longerEdgeLimit < 0)
        return std::unexpected(ImageToolError::decode());
    if (isHeifType(type)) {
        std::optional<QImage> whole = ImageHeif::decode(bytes);
        if (!whole)
            return std::unexpected(ImageToolError::decode());
        const qint64 longest = std::max(whole->width(), whole->height());
        if (longerEdgeLimit > 0 && longerEdgeLimit < longest)
            *whole = whole->scaled(whole->size().scaled(int(longerEdgeLimit), int(longerEdgeLimit), Qt::KeepAspectRatio)
                                       .expandedTo(QSize(1, 1)),
                                   Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        return flattenedImage(*whole, background);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, decoder);
    reader.setAutoTransform(true);
    // Room for the largest picture a cut-out takes (48 megapixels of 4 bytes); the image tools' own
    // limits are checked by inspection before they decode.
    reader.setAllocationLimit(256);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return std::unexpected(ImageToolError::decode());
    const qint64 longest = std::max(stored.width(), stored.height());
    const qint64 target = longerEdgeLimit > 0 && longerEdgeLimit < longest ? longerEdgeLimit : longest;
    // Decoded at the size wanted wherever the decoder scales soundly, else whole and scaled afterwards;
    // the size is the stored one, before the orientation turns it.
    const QSize small = target < longest
                            ? stored.scaled(int(target), int(target), Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                            : QSize();
    QImage image = ScaledPicture::read(reader, small);
    if (image.isNull() || image.width() < 1 || image.height() < 1 || std::max(image.width(), image.height()) > target)
        return std::unexpected(ImageToolError::decode());
    return flattenedImage(std::move(image), background);
}

std::expected<QImage, ImageToolError> ImageTools::flattenedImage(QImage image, ImageToolBackground background)
{
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    if (background == ImageToolBackground::preserve) {
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } else if (!image.hasAlphaChannel()) {
        // Nothing shows through an opaque picture: the canvas would only be painted over whole.
        image = image.convertToFormat(QImage::Format_RGB32);
    } else {
        QImage canvas(image.size(), QImage::Format_RGB32);
        canvas.fill(background == ImageToolBackground::white ? Qt::white : Qt::black);
        QPainter painter(&canvas);
        painter.drawImage(0, 0, image);
        painter.end();
        image = canvas;
    }
    if (image.isNull())
        return std::unexpected(ImageToolError::decode());
    return image;
}

std::expected<ImageReadBack, ImageToolError> ImageTools::readBackImage(const QByteArray& bytes, qint64 longerEdgeLimit)
{
    const QString type = sniffType(bytes);
    const auto fits = [&](QSize size) {
        const qint64 longest = std::max(size.width(), size.height());
        return longerEdgeLimit > 0 && longerEdgeLimit < longest
                   ? size.scaled(int(longerEdgeLimit), int(longerEdgeLimit), Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                   : size;
    };
    if (isHeifType(type)) {
        const std::optional<QImage> whole = ImageHeif::decode(bytes);
        if (!whole)
            return std::unexpected(ImageToolError::decode());
        return ImageReadBack{whole->size(), ScaledPicture::scaled(*whole, fits(whole->size()))};
    }
    const QByteArray decoder = readerFormat(type);
    if (decoder.isEmpty())
        return std::unexpected(ImageToolError::decode());
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, decoder);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty())
        return std::unexpected(ImageToolError::decode());
    const QSize small = fits(stored);
    QImage picture = ScaledPicture::read(reader, small == stored ? QSize() : small);
    if (picture.isNull())
        return std::unexpected(ImageToolError::decode());
    // Turned by an orientation the file names, the picture shows its sides swapped.
    const bool turned = picture.size() != small && picture.size() == small.transposed();
    return ImageReadBack{turned ? stored.transposed() : stored, std::move(picture)};
}

std::expected<QByteArray, ImageToolError> ImageTools::encodeImageData(const QImage& image, ImageToolFormat format,
                                                                      qint64 quality)
{
    if (format == ImageToolFormat::original || !isEncodable(format) || image.isNull())
        return std::unexpected(ImageToolError::encode());
    if (format == ImageToolFormat::heic || format == ImageToolFormat::avif) {
        const BarePixels pixels(image);
        const std::optional<QByteArray> heif = ImageHeif::encode(
            pixels.bare, format == ImageToolFormat::heic ? ImageHeif::Codec::hevc : ImageHeif::Codec::av1,
            int(std::clamp<qint64>(quality, 0, 100)));
        if (!heif)
            return std::unexpected(ImageToolError::encode());
        if (heif->size() > encodedByteLimit)
            return std::unexpected(ImageToolError::limit());
        return *heif;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, writerFormat(format));
    // Qt reads a PNG "quality" as a compression level, so only the lossy formats get one; its WebP
    // writer turns 100 into lossless, which the lossy setting must never become.
    if (usesQuality(format)) {
        const qint64 bounded = std::clamp<qint64>(quality, 0, 100);
        writer.setQuality(int(format == ImageToolFormat::webp ? std::min<qint64>(bounded, 99) : bounded));
    }
    const BarePixels pixels(image);
    if (!writer.write(pixels.bare) || bytes.isEmpty())
        return std::unexpected(ImageToolError::encode());
    if (bytes.size() > encodedByteLimit)
        return std::unexpected(ImageToolError::limit());
    return bytes;
}

} // namespace talvorn
