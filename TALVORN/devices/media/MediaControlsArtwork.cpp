#include "TALVORN/devices/media/MediaControlsController.h"

#include <QBuffer>
#include <QImageReader>
#include <QPointer>

namespace talvorn {

namespace {

constexpr int thumbnailEdge = 320;
// A player names the image, so its header is read before anything is decoded: a picture larger than
// this would cost far more memory than any cover needs.
constexpr qint64 largestPixels = 40'000'000;
constexpr int largestSide = 16384;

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
    // Read whole, then scaled: Qt 6.4's PNG reader decodes a palette image of fewer than 8 bits as
    // noise when asked for a scaled size. The pixel cap above bounds what the whole read costs.
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    if (std::max(image.width(), image.height()) > thumbnailEdge)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                    .scaled(thumbnailEdge, thumbnailEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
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
        std::optional<QImage> image = bytes ? makeArtworkImage(*bytes) : std::nullopt;
        self->setArtwork(image);
        self->m_covers.removeIf([&](const Cover& cover) { return cover.key == key; });
        self->m_covers.prepend(Cover{key, std::move(image)});
        if (self->m_covers.size() > coverCount)
            self->m_covers.removeLast();
    });
}

} // namespace talvorn
