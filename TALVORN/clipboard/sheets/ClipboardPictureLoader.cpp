/*
 * Turns stored image bytes into pictures in stages: the controller supplies the bytes, a pooled
 * continuation decodes them, and for thumbnails a queued one stores the result by digest. Failures
 * at each stage become an empty optional, so callers have a single case to handle.
 */
#include "TALVORN/clipboard/sheets/ClipboardPictureLoader.h"

#include "TALVORN/clipboard/controller/ClipboardController.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/ScaledPicture.h"

#include <QBuffer>
#include <QCache>
#include <QCoreApplication>
#include <QImageReader>
#include <QtConcurrent>
#include <atomic>
#include <cmath>

namespace talvorn {

namespace {

QCache<QString, QImage>& thumbnailCache() {
    static QCache<QString, QImage> cache(ClipboardPictureLoader::cacheByteLimit);
    return cache;
}

// Atomic because decodes add to it on pool threads while thumbnailDecodes may read it from
// another.
std::atomic<int>& decodeCount() {
    static std::atomic<int> count{0};
    return count;
}

using Bytes = std::expected<QByteArray, ClipboardError>;

} // namespace

// Counts the attempt before decoding, so bytes that turn out to be unreadable are counted too.
std::optional<QImage> ClipboardPictureLoader::decodeThumbnail(const QByteArray& bytes) {
    ++decodeCount();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Stays an invalid size when the reader cannot tell the dimensions or the picture already
    // fits, so no reduced size is requested.
    QSize small;
    if (size.isValid() && size.width() > 0 && size.height() > 0) {
        const int longer = std::max(size.width(), size.height());
        if (longer > thumbnailEdge) {
            // Decoding straight to the small size keeps a full bitmap out of memory where the format allows.
            const double scale = double(thumbnailEdge) / longer;
            // A picture of 4000 by 3000 gets a scale of 0.04 and becomes 160 by 120. For 4000 by
            // 10 the short side would round to 0, so it is raised to 1 to keep the size usable.
            small = QSize(std::max(1, int(std::lround(size.width() * scale))),
                          std::max(1, int(std::lround(size.height() * scale))));
        }
    }
    QImage image = ScaledPicture::read(reader, small);
    if (image.isNull())
        return std::nullopt;
    // Some readers ignore a scaled size; the bound holds either way.
    if (std::max(image.width(), image.height()) > thumbnailEdge)
        image = ScaledPicture::scaled(image, QSize(thumbnailEdge, thumbnailEdge), Qt::KeepAspectRatio);
    return image;
}

std::optional<QImage> ClipboardPictureLoader::decodeImage(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    // The views scale this picture to show it, and Qt's scaler needs one of the plain formats.
    QImage image = ScaledPicture::normalized(reader.read());
    if (image.isNull())
        return std::nullopt;
    return image;
}

QFuture<std::optional<QImage>> ClipboardPictureLoader::loadThumbnail(const ClipboardImage& image) {
    if (auto cached = cachedThumbnail(image.digest))
        return QtFuture::makeReadyFuture(std::optional<QImage>(std::move(*cached)));
    ClipboardController* source = ClipboardController::pictureSource();
    if (!source)
        return QtFuture::makeReadyFuture(std::optional<QImage>());
    // The continuation runs after this call has returned, when the image reference may no longer
    // be valid, so it captures its own copy of the digest.
    const QString digest = image.digest;
    const QFuture<std::optional<QImage>> decoded =
        thenPooled(source->imageData(image), [](const Bytes& bytes) -> std::optional<QImage> {
            if (!bytes)
                return std::nullopt;
            return decodeThumbnail(*bytes);
        });
    // The cache owns the new QImage, which shares its pixels with the returned one, and charges
    // its size in bytes. At 4 bytes a pixel a full 160 by 160 thumbnail costs 102,400, so 327 of
    // them fit before the least recently used are dropped.
    return thenQueued(decoded, qApp, [digest](std::optional<QImage> thumbnail) {
        // The cache is touched on the main thread only; a later decode of the same digest replaces it.
        if (thumbnail)
            thumbnailCache().insert(digest, new QImage(*thumbnail), qMax<qsizetype>(1, thumbnail->sizeInBytes()));
        return thumbnail;
    });
}

QFuture<std::optional<QImage>> ClipboardPictureLoader::loadImage(const ClipboardImage& image) {
    ClipboardController* source = ClipboardController::pictureSource();
    if (!source)
        return QtFuture::makeReadyFuture(std::optional<QImage>());
    return thenPooled(source->imageData(image), [](const Bytes& bytes) -> std::optional<QImage> {
        if (!bytes)
            return std::nullopt;
        return decodeImage(*bytes);
    });
}

// Returns a copy, because a later insert may evict the cached object. The copy shares its pixels
// and cacheKey, by which ClipboardPicture recognises a thumbnail it already shows.
std::optional<QImage> ClipboardPictureLoader::cachedThumbnail(const QString& digest) {
    if (const QImage* image = thumbnailCache().object(digest))
        return *image;
    return std::nullopt;
}

void ClipboardPictureLoader::clearCache() { thumbnailCache().clear(); }

int ClipboardPictureLoader::thumbnailDecodes() { return decodeCount().load(); }

} // namespace talvorn
