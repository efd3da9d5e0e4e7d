#pragma once

#include "TALVORN/vocabulary/OCRError.h"

#include <QByteArray>
#include <QString>
#include <QUuid>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn {

// An image handed to text recognition: its bytes as given, its pixel size and its EXIF orientation
// (1 to 8; 1 is upright).
struct OCRImage {
    static constexpr qint64 byteLimit = 25'165'824;
    static constexpr qint64 sideLimit = 24'000;
    static constexpr qint64 pixelLimit = 24'000'000;
    static constexpr qsizetype nameLimit = 256;
    static constexpr qint64 readChunk = 262'144;

    QUuid id;
    QString name;
    QByteArray data;
    qint64 width = 0;
    qint64 height = 0;
    quint32 orientation = 1;

    // One still image of at most 24 MiB, 24,000 pixels a side and 24 megapixels that decodes; a new
    // id and the name's first 256 characters. Any thread; `cancelled` is asked before decoding.
    static std::expected<OCRImage, OCRError> fromData(const QByteArray& data, const QString& name,
                                                      const std::function<bool()>& cancelled = {});
    // A regular file (no link as the file itself, no FIFO or device) read whole and checked as bytes;
    // a file that changed while it was read is refused. Blocks; named after the file when `name` is
    // empty.
    static std::expected<OCRImage, OCRError> fromFile(const QString& path, const QString& name = {},
                                                      const std::function<bool()>& cancelled = {});

    // The EXIF orientation tag of a JPEG, TIFF, PNG or WebP file as stored (any number), or nothing
    // when the file has none.
    static std::optional<quint32> exifOrientation(const QByteArray& data);
};

} // namespace talvorn
