#include "TALVORN/capture/library/CaptureThumbnails.h"

#include "TALVORN/capture/library/CaptureContentReaders.h"
#include "TALVORN/capture/library/CaptureLibrary.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

QString cacheKey(const CaptureItem& item, int width) {
    const QDateTime changed = item.modified.value_or(item.date);
    return item.path + QLatin1Char('\n') + QString::number(changed.toMSecsSinceEpoch()) + QLatin1Char('\n') +
           QString::number(item.bytes) + QLatin1Char('\n') + QString::number(width);
}

} // namespace

CaptureThumbnails::CaptureThumbnails(QObject* parent)
    : QObject(parent) {}

std::optional<QImage> CaptureThumbnails::read(const QString& path, QSize pixels) {
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > largestPicture)
        return std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && !pixels.isEmpty())
        reader.setScaledSize(size.scaled(pixels, Qt::KeepAspectRatioByExpanding).boundedTo(size));
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

void CaptureThumbnails::thumbnail(const CaptureItem& item, QSize points, qreal scale, QObject* context,
                                  std::function<void(std::optional<QImage>)> done) {
    if (item.kind != CaptureItem::Kind::image) {
        done(std::nullopt);
        return;
    }
    const QSize pixels = points * (scale > 0 ? scale : 2.0);
    const QString key = cacheKey(item, pixels.width());
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
        done(*cached);
        return;
    }
    QPointer<CaptureThumbnails> self(this);
    QPointer<QObject> receiver(context);
    QtConcurrent::run([path = item.path, pixels] { return read(path, pixels); })
        .then(CaptureLibrary::continuationContext(), [self, receiver, key, done = std::move(done)](std::optional<QImage> image) {
            if (self && image) {
                if (self->m_cache.size() >= cacheLimit)
                    self->m_cache.clear();
                self->m_cache.insert(key, *image);
            }
            if (receiver)
                done(std::move(image));
        });
}

void CaptureThumbnails::movieDuration(const CaptureItem& item, QObject* context,
                                      std::function<void(std::optional<double>)> done) {
    if (item.kind != CaptureItem::Kind::video) {
        done(std::nullopt);
        return;
    }
    QPointer<QObject> receiver(context);
    QtConcurrent::run([item] { return CaptureContentReaders::movieDuration(item); })
        .then(CaptureLibrary::continuationContext(), [receiver, done = std::move(done)](std::optional<double> seconds) {
            if (receiver)
                done(seconds);
        });
}

} // namespace talvorn
