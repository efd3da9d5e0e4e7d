#include "TALVORN/devices/media/MediaControlsController.h"

#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/ScaledPicture.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

constexpr int thumbnailEdge = 320;
// A player names the image, so its header is read before anything is decoded: a picture larger than
// this would cost far more memory than any cover needs.
constexpr qint64 largestPixels = 40'000'000;
constexpr int largestSide = 16384;
// What a whole read of the largest picture allowed may need: 16-bit samples with alpha, 8 bytes a pixel.
// Qt's own limit (128 MB) refuses a 6000 × 6000 cover the caps above let through.
constexpr int allocationLimitMegabytes = int(largestPixels * 8 / (1024 * 1024)) + 1;

} // namespace

QString MediaControlsController::artworkKey(const NowPlaying& record) {
    const QChar separator(0x1F);
    return QStringList{record.bundleID.value_or(QString()), record.title.value_or(QString()),
                       record.artist.value_or(QString()), record.album.value_or(QString()),
                       record.artworkID.value_or(QString())}
        .join(separator);
}

std::optional<QImage> MediaControlsController::makeArtworkImage(const QByteArray& bytes) {
    static const QList<QByteArray> formats{"png", "jpeg", "jpg", "webp", "gif", "bmp"};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    if (!formats.contains(reader.format().toLower()))
        return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > largestSide || size.height() > largestSide
        || qint64(size.width()) * size.height() > largestPixels)
        return std::nullopt;
    reader.setAutoTransform(true);
    reader.setAllocationLimit(allocationLimitMegabytes);
    const bool larger = std::max(size.width(), size.height()) > thumbnailEdge;
    // Scaled as it is read wherever that is sound: a JPEG then decodes at an eighth of its size or so,
    // in a fraction of the time and memory. The pixel cap above bounds what a whole read costs.
    QImage image =
        ScaledPicture::read(reader, larger ? size.scaled(thumbnailEdge, thumbnailEdge, Qt::KeepAspectRatio) : QSize());
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > thumbnailEdge)
        image = ScaledPicture::scaled(image, QSize(thumbnailEdge, thumbnailEdge), Qt::KeepAspectRatio);
    image.setDevicePixelRatio(1);
    return image;
}

std::optional<QColor> MediaControlsController::artworkTint(const QImage& image) {
    if (image.isNull())
        return std::nullopt;
    const QImage pixel = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                             .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (pixel.isNull())
        return std::nullopt;
    const uchar* bytes = pixel.constBits();
    const QColor average = QColor::fromRgbF(bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, 1.0f);
    float hue = 0;
    float saturation = 0.1f;
    float brightness = 0.72f;
    if (average.isValid()) {
        average.getHsvF(&hue, &saturation, &brightness);
        // A grey has no hue.
        hue = std::max(hue, 0.0f);
    }
    return QColor::fromHsvF(hue, std::min(saturation * 1.25f + 0.1f, 1.0f), std::max(brightness, 0.72f), 1.0f);
}

void MediaControlsController::setArtwork(std::optional<QImage> image) {
    std::optional<QColor> color = image ? artworkTint(*image) : std::nullopt;
    const bool same = m_artwork.has_value() == image.has_value() && (!image || m_artwork->cacheKey() == image->cacheKey());
    if (same && m_artworkColor == color)
        return;
    m_artwork = std::move(image);
    m_artworkColor = color;
    emit artworkChanged();
}

void MediaControlsController::clearArtwork() {
    ++m_artworkFetch;
    m_artworkKey.reset();
    setArtwork(std::nullopt);
}

void MediaControlsController::updateArtwork() {
    const NowPlaying* record = m_state ? m_state->record() : nullptr;
    if (!record || !record->title) {
        clearArtwork();
        return;
    }
    const QString key = artworkKey(*record);
    if (m_artworkKey == key)
        return;
    m_artworkKey = key;
    const quint64 fetch = ++m_artworkFetch;
    for (const Cover& cover : std::as_const(m_covers))
        if (cover.key == key) {
            setArtwork(cover.image);
            return;
        }
    QPointer<MediaControlsController> self(this);
    m_reader->artwork([self, fetch, key](std::optional<QByteArray> bytes) {
        if (!self || fetch != self->m_artworkFetch || self->m_artworkKey != key)
            return;
        if (!bytes) {
            self->showCover(key, std::nullopt);
            return;
        }
        // Decoded on the pool: a large cover takes tens of milliseconds even scaled as it is read.
        thenQueued(QtConcurrent::run([bytes = std::move(*bytes)] { return makeArtworkImage(bytes); }), self.data(),
                   [self, fetch, key](std::optional<QImage> image) {
                       if (self && fetch == self->m_artworkFetch && self->m_artworkKey == key)
                           self->showCover(key, std::move(image));
                   });
    });
}

void MediaControlsController::showCover(const QString& key, std::optional<QImage> image) {
    setArtwork(image);
    m_covers.removeIf([&](const Cover& cover) { return cover.key == key; });
    m_covers.prepend(Cover{key, std::move(image)});
    if (m_covers.size() > coverCount)
        m_covers.removeLast();
}

} // namespace talvorn
