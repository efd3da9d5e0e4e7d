/*
 * Makes small pictures of captures and reads recording lengths without blocking the calling
 * thread. A thumbnail request is answered from the cache if possible; otherwise a pool thread
 * decodes the file, and a queued continuation stores the picture and calls back. The decoding
 * functions are static and touch no members, so the cache is used only outside the pool work.
 * Durations take the same route but are not cached.
 */
#include "TALVORN/capture/library/CaptureThumbnails.h"

#include "TALVORN/capture/library/CaptureContentReaders.h"
#include "TALVORN/capture/library/CaptureLibrary.h"
#include "TALVORN/capture/motion/MotionMedia.h"
#include "TALVORN/kit/QueuedContinuation.h"
#include "TALVORN/kit/ScaledPicture.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

namespace {

// The change time and byte count are part of the key, so an edited file misses its old picture.
// The line breaks keep neighbouring numbers from running together, as 12 and 3 would with 1 and
// 23.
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
    // The limit is on the file's bytes and is tested before a reader is opened.
    if (!info.isFile() || info.size() > largestPicture)
        return std::nullopt;
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    const bool scaling = size.isValid() && !pixels.isEmpty();
    // The target covers the box instead of fitting inside it, and is never larger than the source:
    // for a 200x200 box, 4000x2000 becomes 400x200 and 100x50 stays as it is. Without a known size
    // or a box, an empty size is passed.
    const QImage image = ScaledPicture::read(
        reader, scaling ? size.scaled(pixels, Qt::KeepAspectRatioByExpanding).boundedTo(size) : QSize());
    if (image.isNull())
        return std::nullopt;
    return image;
}

std::optional<QImage> CaptureThumbnails::readRecording(const QString& path, QSize pixels) {
    const auto info = probeRecording(path);
    if (!info)
        return std::nullopt;
    auto reader = MotionFrameReader::open(path);
    if (!reader)
        return std::nullopt;
    auto frame = (*reader)->frameAt(0);
    if (!frame || frame->isNull())
        return std::nullopt;
    // Turned before measuring, because a quarter turn swaps the sides: a 1000x500 frame turned by
    // 90 degrees is 500x1000, and a 200x200 box then gives 200x400.
    QImage image = info->rotation ? frame->transformed(QTransform().rotate(info->rotation)) : *frame;
    if (!pixels.isEmpty() && (image.width() > pixels.width() || image.height() > pixels.height()))
        image = image.scaled(image.size().scaled(pixels, Qt::KeepAspectRatioByExpanding).boundedTo(image.size()),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

void CaptureThumbnails::thumbnail(const CaptureItem& item, QSize points, qreal scale, QObject* context,
                                  std::function<void(std::optional<QImage>)> done) {
    // A scale of zero or less counts as 2.
    const QSize pixels = points * (scale > 0 ? scale : 2.0);
    const QString key = cacheKey(item, pixels.width());
    if (const auto cached = m_cache.constFind(key); cached != m_cache.constEnd()) {
        // On a hit the callback runs before this function returns; otherwise it runs later, so
        // callers must cope with both.
        done(*cached);
        return;
    }
    // The cache's owner and the receiver can each be destroyed while the file is read, so both are
    // watched separately.
    QPointer<CaptureThumbnails> self(this);
    QPointer<QObject> receiver(context);
    // Takes copies and no pointer to this object, so the work can outlive it.
    thenQueued(QtConcurrent::run([path = item.path, pixels, video = item.kind == CaptureItem::Kind::video] {
        return video ? readRecording(path, pixels) : read(path, pixels);
    }),
        CaptureLibrary::continuationContext(), [self, receiver, key, done = std::move(done)](std::optional<QImage> image) {
            // The picture is kept even if the receiver has gone. Failures are not kept, so the
            // next request tries the file again.
            if (self && image) {
                // A full cache is emptied completely; no order of use is tracked.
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
    // Anything but a video is answered immediately, within the call.
    if (item.kind != CaptureItem::Kind::video) {
        done(std::nullopt);
        return;
    }
    QPointer<QObject> receiver(context);
    // The item is copied into the task, as the caller's reference may end before the task runs.
    thenQueued(QtConcurrent::run([item] { return CaptureContentReaders::movieDuration(item); }),
        CaptureLibrary::continuationContext(), [receiver, done = std::move(done)](std::optional<double> seconds) {
            if (receiver)
                done(seconds);
        });
}

} // namespace talvorn
