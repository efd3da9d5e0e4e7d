/*
 * Builds the entries, file references and PNG bytes that the clipboard store tests feed in. Each
 * entry gets a random UUID and the default title of its payload, so tests recognise an entry by
 * keeping its id, not by a fixed value.
 */
#pragma once

#include "TALVORN/clipboard/store/ClipboardDate.h"
#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/clipboard/store/ClipboardLibrary.h"

#include <QBuffer>
#include <QImage>
#include <QUuid>

namespace talvorn::testing {

// A fixed "now" for the records' dates: 2024-01-01 00:00:00 UTC.
inline constexpr double fixtureNow = 725'846'400.0;

inline ClipboardEntry textEntry(const QString& text, double createdAt = fixtureNow,
                                std::optional<QUuid> collection = std::nullopt)
{
    // The title comes from the payload; a test that needs another title sets it afterwards.
    const ClipboardPayload payload = ClipboardPayload::text(text);
    return {QUuid::createUuid(), payload.defaultTitle(), payload, createdAt, std::nullopt, collection};
}

inline ClipboardEntry linkEntry(const QString& link, double createdAt = fixtureNow)
{
    const ClipboardPayload payload = ClipboardPayload::link(QUrl(link, QUrl::StrictMode));
    return {QUuid::createUuid(), payload.defaultTitle(), payload, createdAt, std::nullopt, std::nullopt};
}

inline ShelfFileReference fileReference(const QString& path, quint64 inode = 42)
{
    return {QByteArrayLiteral("bookmark"), path, QStringLiteral("volume-1"), inode, 1'700'000'000, 5, false};
}

// A real PNG of the given size, filled with one colour.
inline QByteArray pngBytes(int width, int height, QColor colour = Qt::red, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs a device already open for writing. The buffer writes straight into the
    // returned array.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline ClipboardEntry imageEntry(const QByteArray& png, int width, int height, double createdAt = fixtureNow)
{
    // Width and height are taken from the caller, so pass the size that the PNG was made with.
    const ClipboardPayload payload = ClipboardPayload::image(ClipboardImage::fromPNG(png, width, height));
    return {QUuid::createUuid(), payload.defaultTitle(), payload, createdAt, std::nullopt, std::nullopt};
}

} // namespace talvorn::testing
