#pragma once

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace talvorn {

// An output format of the image codecs. The raw value is its id and its stored form; the declaration
// order is the order of every list of formats.
enum class ImageToolFormat { original, jpeg, png, heic, avif, webp, tiff };
QString rawValue(ImageToolFormat format);
std::optional<ImageToolFormat> imageToolFormatFromRawValue(const QString& text);
QList<ImageToolFormat> allImageToolFormats();
QString title(ImageToolFormat format);
// The type identifier written; none for `original`.
std::optional<QString> typeIdentifier(ImageToolFormat format);
// The lossy formats, to which a quality applies.
bool usesQuality(ImageToolFormat format);
bool keepsTransparency(ImageToolFormat format);

// The type identifiers the image writers installed here can write, asked once per process.
const QSet<QString>& writableImageTypes();
// `original` always; any other format when its type identifier is writable.
bool isEncodable(ImageToolFormat format, const QSet<QString>& writable = writableImageTypes());
// What the format pickers offer: `original`, then every encodable format in declaration order.
QList<ImageToolFormat> availableImageToolFormats(const QSet<QString>& writable = writableImageTypes());
// What "Keep format" writes for a source of this type: its own format when writable, HEIC for a HEIF
// source when HEIC is, else PNG for a source with alpha and JPEG for one without.
ImageToolFormat outputImageToolFormat(const QString& sourceTypeIdentifier, bool hasAlpha,
                                      const QSet<QString>& writable = writableImageTypes());

// What happens to see-through parts when a picture is decoded. The raw value is also the title shown.
enum class ImageToolBackground { preserve, white, black };
QString rawValue(ImageToolBackground background);
std::optional<ImageToolBackground> imageToolBackgroundFromRawValue(const QString& text);
QList<ImageToolBackground> allImageToolBackgrounds();

} // namespace talvorn
