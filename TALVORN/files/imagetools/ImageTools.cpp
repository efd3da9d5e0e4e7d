/*
 * Decides whether a PNG or JPEG from outside is acceptable, and converts between encoded bytes and
 * pictures. Inspection names the type from the leading bytes, walks that container's chunks or
 * segments for features to refuse, and only then lets Qt decode. The walkers rely on that order,
 * because they start past a signature they do not test themselves. Thumbnail decoding and encoding
 * run none of these checks, so a caller that needs them must inspect first.
 */
#include "TALVORN/files/imagetools/ImageTools.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>

#include <optional>

namespace talvorn {
namespace {

const QByteArray pngSignature = QByteArray::fromHex("89504e470d0a1a0a");

// Reads through unsigned bytes, since a plain char of 0x80 or more could be sign-extended and
// spoil the result. The caller guarantees four readable bytes.
quint32 bigEndian32(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

// 1 means upright. Only the JPEG walk changes it; an accepted PNG keeps the default.
struct Facts {
    int orientation = 1;
};

// Walks the PNG chunks without decoding: the image must be one complete, still, standard-range PNG of
// at most 8 bits per sample.
std::optional<Facts> checkPng(const QByteArray& bytes)
{
    qsizetype offset = pngSignature.size();
    bool sawHeader = false;
    // Twelve bytes are the smallest chunk: four of length, four of type, four of checksum. The
    // checksum is stepped over, not verified.
    while (offset + 12 <= bytes.size()) {
        const quint32 length = bigEndian32(bytes.constData() + offset);
        const QByteArray type = bytes.mid(offset + 4, 4);
        if (length > quint32(bytes.size()) || offset + 12 + qsizetype(length) > bytes.size())
            return std::nullopt;
        const char* data = bytes.constData() + offset + 8;
        if (!sawHeader) {
            // The header chunk must come first, and its fixed length of 13 makes the read of the
            // depth at byte 8, after width and height, stay inside it.
            if (type != "IHDR" || length != 13)
                return std::nullopt;
            const auto bitDepth = static_cast<unsigned char>(data[8]);
            if (bitDepth > 8)
                return std::nullopt;
            sawHeader = true;
        } else if (type == "acTL") {
            return std::nullopt; // animated
        } else if (type == "cICP" && length >= 2) {
            const auto transfer = static_cast<unsigned char>(data[1]);
            if (transfer == 16 || transfer == 18) // PQ or HLG: high dynamic range
                return std::nullopt;
        } else if (type == "IEND") {
            // The end chunk must finish on the very last byte, so a file with anything appended is
            // refused.
            return offset + 12 + qsizetype(length) == bytes.size() ? std::optional<Facts>(Facts{})
                                                                   : std::nullopt;
        }
        offset += 12 + qsizetype(length);
    }
    return std::nullopt; // no end chunk: incomplete
}

// Answers 1 when the block is too short, has an unknown byte order or holds no orientation entry.
// A value that is found is returned as it stands; checkJpeg tests its range.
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
    const quint32 directory = read32(4);
    if (directory + 2 > quint32(tiff.size()))
        return 1;
    const quint32 count = read16(directory);
    for (quint32 i = 0; i < count; ++i) {
        // Entries are 12 bytes each and follow the two-byte count: with the directory at 8, the
        // second entry starts at 8 + 2 + 12 = 22.
        const qsizetype entry = qsizetype(directory) + 2 + qsizetype(i) * 12;
        if (entry + 12 > tiff.size())
            return 1;
        if (read16(entry) == 0x0112)
            return int(read16(entry + 8));
    }
    return 1;
}

// Walks the JPEG segments up to the scan: 8-bit samples, no second picture (MPF), no gain map, an
// orientation from 1 to 8, and an end-of-image marker after the scan.
std::optional<Facts> checkJpeg(const QByteArray& bytes)
{
    Facts facts;
    // Skips the two-byte start-of-image marker, which sniffType has already matched.
    qsizetype offset = 2;
    while (offset + 4 <= bytes.size()) {
        if (static_cast<unsigned char>(bytes[offset]) != 0xFF)
            return std::nullopt;
        const auto marker = static_cast<unsigned char>(bytes[offset + 1]);
        // Extra 0xFF bytes may pad the space before a marker, so step over one and look again.
        if (marker == 0xFF) {
            ++offset;
            continue;
        }
        // The length counts its own two bytes but not the marker's: a length of 16 means 14 bytes
        // of payload and the next marker 18 bytes on.
        const qsizetype length = (qsizetype(static_cast<unsigned char>(bytes[offset + 2])) << 8)
                                 | static_cast<unsigned char>(bytes[offset + 3]);
        if (length < 2 || offset + 2 + length > bytes.size())
            return std::nullopt;
        const QByteArray segment = bytes.mid(offset + 4, length - 2);
        // C4, C8 and CC lie in the range of frame headers but are not frames, so their first byte
        // is no sample precision.
        const bool frame = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8
                           && marker != 0xCC;
        if (frame && (segment.isEmpty() || static_cast<unsigned char>(segment[0]) != 8))
            return std::nullopt;
        if (marker == 0xE1 && segment.startsWith(QByteArray("Exif\0\0", 6)))
            facts.orientation = exifOrientation(segment.mid(6));
        if (marker == 0xE1 && segment.contains("hdrgm:"))
            return std::nullopt;
        if (marker == 0xE2 && segment.startsWith(QByteArray("MPF\0", 4)))
            return std::nullopt;
        // Compressed scan data carries no segment lengths, so the walk ends here and only the
        // file's last two bytes are checked.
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

} // namespace

bool ImageTools::isStillPNG(const QByteArray& bytes)
{
    return bytes.startsWith(pngSignature) && checkPng(bytes).has_value();
}

QString ImageTools::sniffType(const QByteArray& bytes)
{
    if (bytes.startsWith(pngSignature))
        return QStringLiteral("public.png");
    if (bytes.startsWith(QByteArray::fromHex("ffd8ff")))
        return QStringLiteral("public.jpeg");
    if (bytes.startsWith(QByteArray("II*\0", 4)) || bytes.startsWith(QByteArray("MM\0*", 4)))
        return QStringLiteral("public.tiff");
    return {};
}

std::expected<ImageInspection, ImageToolError> ImageTools::inspectImageData(const QByteArray& bytes)
{
    if (bytes.size() > inspectionByteLimit)
        return std::unexpected(ImageToolError::limit());
    const QString type = sniffType(bytes);
    std::optional<Facts> facts;
    if (type == QLatin1String("public.png"))
        facts = checkPng(bytes);
    else if (type == QLatin1String("public.jpeg"))
        facts = checkJpeg(bytes);
    // TIFF and unknown content end here too, since neither has a walker to fill the facts.
    if (!facts)
        return std::unexpected(ImageToolError::unsupported());

    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, type == QLatin1String("public.png") ? "png" : "jpeg");
    // Keeps the decoded picture in its stored orientation, so its size can be compared with the
    // one the header gave.
    reader.setAutoTransform(false);
    if (reader.imageCount() > 1)
        return std::unexpected(ImageToolError::unsupported());
    const QSize size = reader.size();
    const qint64 w = size.width(), h = size.height();
    // Checked before decoding, so an oversized picture is refused before its pixels are read. 6000
    // by 4000 is exactly 24,000,000 and passes; 6001 by 4000 does not.
    if (w < 1 || h < 1 || w > sideLimit || h > sideLimit || w * h > pixelLimit)
        return std::unexpected(ImageToolError::unsupported());
    const QImage image = reader.read();
    if (image.isNull() || image.size() != size)
        return std::unexpected(ImageToolError::unsupported());
    // Orientations 5 to 8 include a quarter turn: a stored 4000 by 3000 with orientation 6 is
    // reported as 3000 by 4000.
    const bool swapped = facts->orientation >= 5;
    return ImageInspection{swapped ? h : w, swapped ? w : h, image.hasAlphaChannel(), type};
}

std::expected<QImage, ImageToolError> ImageTools::decodeImageThumbnail(const QByteArray& bytes,
                                                                       qint64 longerEdgeLimit)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() || longerEdgeLimit < 1)
        return std::unexpected(ImageToolError::decode());
    // Only ever shrinks: with a limit of 320, 4000 by 3000 becomes 320 by 240, while 200 by 100
    // stays as it is.
    if (std::max(image.width(), image.height()) > longerEdgeLimit)
        image = image.scaled(int(longerEdgeLimit), int(longerEdgeLimit), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    // A picture without a colour space is left alone, its values taken as they are. Converting
    // after the scaling touches fewer pixels.
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb))
        image.convertToColorSpace(QColorSpace::SRgb);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Scaling and converting give a null image when memory runs out, so the earlier test is not
    // enough.
    if (image.isNull())
        return std::unexpected(ImageToolError::decode());
    return image;
}

std::expected<QByteArray, ImageToolError> ImageTools::encodeImageData(const QImage& image,
                                                                      const QByteArray& format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // Qt reads a PNG "quality" as a compression level (100 would store it uncompressed); a quality
    // is meant for lossy formats only.
    if (format != "png")
        writer.setQuality(quality);
    if (!writer.write(image) || bytes.isEmpty() || bytes.size() > encodedByteLimit)
        return std::unexpected(ImageToolError::encode());
    return bytes;
}

} // namespace talvorn
