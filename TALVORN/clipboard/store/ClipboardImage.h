#pragma once

#include "TALVORN/clipboard/store/ClipboardError.h"

#include <QByteArray>
#include <QString>
#include <expected>
#include <optional>

namespace talvorn {

// One stored PNG image. Its bytes live in an image file of their own; `png` holds them only while
// they are in memory and is never written with the record.
struct ClipboardImage {
    static constexpr qint64 byteLimit = 4'194'304;

    // Lower-case hexadecimal SHA-256 of the PNG bytes.
    QString digest;
    qint64 byteCount = 0;
    qint64 width = 0;
    qint64 height = 0;
    std::optional<QByteArray> png;

    bool isValid() const;

    static ClipboardImage fromPNG(const QByteArray& png, qint64 width, qint64 height);
    // The image with `bytes` attached, when they are exactly its PNG bytes (count and digest);
    // `storage` otherwise.
    std::expected<ClipboardImage, ClipboardError> attachingData(const QByteArray& bytes) const;

    // The bytes in memory take no part: an image is equal to itself with or without them.
    friend bool operator==(const ClipboardImage& a, const ClipboardImage& b)
    {
        return a.digest == b.digest && a.byteCount == b.byteCount && a.width == b.width && a.height == b.height;
    }
};

} // namespace talvorn
