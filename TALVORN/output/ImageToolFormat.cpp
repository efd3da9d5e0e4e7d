/*
 * Describes the output formats and backgrounds through constant tables and works out which formats
 * can be written here. Enum values index the tables directly, while stored text and type
 * identifiers are found by scanning them. The set from writableImageTypes() feeds isEncodable(),
 * which in turn filters the formats offered and decides whether a source can keep its own.
 */
#include "TALVORN/output/ImageToolFormat.h"

#include "TALVORN/output/ImageHeif.h"

#include <QImageWriter>

#include <array>

namespace talvorn {
namespace {

struct FormatRow {
    ImageToolFormat format;
    const char* raw;
    const char* title;
    const char* typeIdentifier; // null for `original`
    bool usesQuality;
    bool keepsTransparency;
};

// Rows must follow the declaration order of ImageToolFormat, because row() uses the enum value as
// the index: `heic` is 3 and takes the fourth row. The row for `original` has both flags false,
// whatever the source is, so resolve it with outputImageToolFormat() before asking about quality
// or transparency.
constexpr std::array formatRows{
    FormatRow{ImageToolFormat::original, "Original", "Keep format", nullptr, false, false},
    FormatRow{ImageToolFormat::jpeg, "JPEG", "JPEG", "public.jpeg", true, false},
    FormatRow{ImageToolFormat::png, "PNG", "PNG", "public.png", false, true},
    FormatRow{ImageToolFormat::heic, "HEIC", "HEIC", "public.heic", true, true},
    FormatRow{ImageToolFormat::avif, "AVIF", "AVIF", "public.avif", true, true},
    FormatRow{ImageToolFormat::webp, "WebP", "WebP", "org.webmproject.webp", true, true},
    FormatRow{ImageToolFormat::tiff, "TIFF", "TIFF", "public.tiff", false, true},
};

const FormatRow& row(ImageToolFormat format)
{
    return formatRows[std::size_t(format)];
}

// The media types the image writers announce, by the type identifiers the records speak.
struct MediaTypeRow {
    const char* mediaType;
    const char* typeIdentifier;
};

// GIF, BMP and HEIF have no row in formatRows: finding them writable adds them to the set but
// never to the formats offered.
constexpr std::array mediaTypeRows{
    MediaTypeRow{"image/jpeg", "public.jpeg"},          MediaTypeRow{"image/png", "public.png"},
    MediaTypeRow{"image/heic", "public.heic"},          MediaTypeRow{"image/heif", "public.heif"},
    MediaTypeRow{"image/avif", "public.avif"},          MediaTypeRow{"image/webp", "org.webmproject.webp"},
    MediaTypeRow{"image/tiff", "public.tiff"},          MediaTypeRow{"image/gif", "com.compuserve.gif"},
    MediaTypeRow{"image/bmp", "com.microsoft.bmp"},
};

// Indexed by the enum value, so the order must stay preserve, white, black.
constexpr std::array backgroundRaw{"Preserve Transparency", "Flatten on White", "Flatten on Black"};

} // namespace

QString rawValue(ImageToolFormat format)
{
    return QString::fromLatin1(row(format).raw);
}

// The match is exact and case-sensitive: "JPEG" gives `jpeg`, "jpeg" gives none.
std::optional<ImageToolFormat> imageToolFormatFromRawValue(const QString& text)
{
    for (const FormatRow& candidate : formatRows) {
        if (text == QLatin1String(candidate.raw))
            return candidate.format;
    }
    return std::nullopt;
}

QList<ImageToolFormat> allImageToolFormats()
{
    QList<ImageToolFormat> formats;
    for (const FormatRow& candidate : formatRows)
        formats.append(candidate.format);
    return formats;
}

QString title(ImageToolFormat format)
{
    return QString::fromLatin1(row(format).title);
}

std::optional<QString> typeIdentifier(ImageToolFormat format)
{
    // Keeps `original` distinct from a format with an empty identifier, which isEncodable() would
    // look up in the set and not find.
    if (!row(format).typeIdentifier)
        return std::nullopt;
    return QString::fromLatin1(row(format).typeIdentifier);
}

bool usesQuality(ImageToolFormat format)
{
    return row(format).usesQuality;
}

bool keepsTransparency(ImageToolFormat format)
{
    return row(format).keepsTransparency;
}

const QSet<QString>& writableImageTypes()
{
    // A function-local static is initialised once, safely from any thread, and never refreshed.
    static const QSet<QString> types = [] {
        // Being a set, it counts HEIC or AVIF once even when both Qt and libheif report it.
        QSet<QString> found;
        const QList<QByteArray> announced = QImageWriter::supportedMimeTypes();
        for (const MediaTypeRow& candidate : mediaTypeRows) {
            if (announced.contains(QByteArray(candidate.mediaType)))
                found.insert(QString::fromLatin1(candidate.typeIdentifier));
        }
        // HEIC and AVIF are written through libheif, whichever encoders it found.
        if (ImageHeif::canEncode(ImageHeif::Codec::hevc))
            found.insert(QStringLiteral("public.heic"));
        if (ImageHeif::canEncode(ImageHeif::Codec::av1))
            found.insert(QStringLiteral("public.avif"));
        return found;
    }();
    return types;
}

bool isEncodable(ImageToolFormat format, const QSet<QString>& writable)
{
    const auto type = typeIdentifier(format);
    // No identifier means `original`, which passes even with an empty set.
    return !type || writable.contains(*type);
}

// With only "public.png" writable this gives `original` and `png`.
QList<ImageToolFormat> availableImageToolFormats(const QSet<QString>& writable)
{
    QList<ImageToolFormat> formats;
    for (const FormatRow& candidate : formatRows) {
        if (isEncodable(candidate.format, writable))
            formats.append(candidate.format);
    }
    return formats;
}

// Never returns `original`: the result is always a concrete format. A GIF source matches no row
// and becomes PNG with alpha, JPEG without.
ImageToolFormat outputImageToolFormat(const QString& sourceTypeIdentifier, bool hasAlpha,
                                      const QSet<QString>& writable)
{
    for (const FormatRow& candidate : formatRows) {
        // The null test skips `original`; without it an empty source type would compare equal to
        // its missing identifier and be answered with `original`.
        if (candidate.typeIdentifier && sourceTypeIdentifier == QLatin1String(candidate.typeIdentifier)) {
            if (isEncodable(candidate.format, writable))
                return candidate.format;
            // The type is known but can't be written, and no other row shares its identifier, so
            // the search ends and the fallbacks decide: an AVIF source with alpha becomes PNG.
            break;
        }
    }
    if (sourceTypeIdentifier == QLatin1String("public.heif") && writable.contains(QStringLiteral("public.heic")))
        return ImageToolFormat::heic;
    // The last resort doesn't consult `writable`; encodeImageData() makes its own isEncodable()
    // check before writing.
    return hasAlpha ? ImageToolFormat::png : ImageToolFormat::jpeg;
}

QString rawValue(ImageToolBackground background)
{
    return QString::fromLatin1(backgroundRaw[std::size_t(background)]);
}

std::optional<ImageToolBackground> imageToolBackgroundFromRawValue(const QString& text)
{
    // Compares through rawValue(), so the stored strings live in one table.
    for (const ImageToolBackground background : allImageToolBackgrounds()) {
        if (text == rawValue(background))
            return background;
    }
    return std::nullopt;
}

// Written out by hand: a new background must be added here as well as to backgroundRaw, or its
// stored text won't be recognised when read back.
QList<ImageToolBackground> allImageToolBackgrounds()
{
    return {ImageToolBackground::preserve, ImageToolBackground::white, ImageToolBackground::black};
}

} // namespace talvorn
