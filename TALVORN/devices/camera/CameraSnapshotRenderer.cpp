/*
 * Draws a camera picture into a fresh sRGB bitmap, encodes it as PNG in memory and wraps the bytes
 * with their size and a new id. render() queues the work on a pool with a single thread, while
 * renderNow() does it all on the caller's thread. Bad dimensions, a failed allocation or encoding,
 * and an oversized PNG all give the same frame error.
 */
#include "TALVORN/devices/camera/CameraSnapshotRenderer.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QPainter>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

CameraSnapshotRenderer::CameraSnapshotRenderer() : m_thread(std::make_unique<QThreadPool>()) {
    m_thread->setMaxThreadCount(1);
}

CameraSnapshotRenderer::~CameraSnapshotRenderer() {
    m_thread->waitForDone();
}

QFuture<CameraSnapshotOutcome> CameraSnapshotRenderer::render(CameraFrame frame, bool mirrored,
                                                              CameraCancellation cancelled) {
    return QtConcurrent::run(m_thread.get(), [frame = std::move(frame), mirrored, cancelled = std::move(cancelled)] {
        return renderNow(frame, mirrored, cancelled);
    });
}

CameraSnapshotOutcome CameraSnapshotRenderer::renderNow(const CameraFrame& frame, bool mirrored,
                                                        const CameraCancellation& cancelled, qint64 limit) {
    const auto refused = [] { return std::unexpected(CameraError::make(CameraError::Kind::frame)); };
    const int width = frame.image.width();
    const int height = frame.image.height();
    if (width < 1 || width > widthLimit || height < 1 || height > heightLimit)
        return refused();
    QImage bitmap(width, height, QImage::Format_RGBA8888_Premultiplied);
    if (bitmap.isNull())
        return refused();
    bitmap.setColorSpace(QColorSpace::SRgb);
    bitmap.fill(Qt::transparent);
    {
        // The scope ends the painter before the bitmap is encoded below.
        QPainter painter(&bitmap);
        if (mirrored) {
            // Together the two calls map x to width - x: with a width of 1280, the left edge at 0
            // lands on 1280 and the right edge on 0.
            painter.translate(width, 0);
            painter.scale(-1, 1);
        }
        QImage source = frame.image;
        // Pictures in another colour space are brought to sRGB before they are drawn 1:1.
        if (source.colorSpace().isValid() && source.colorSpace() != QColorSpace(QColorSpace::SRgb))
            source.convertToColorSpace(QColorSpace::SRgb);
        // Source mode replaces the pixels, alpha included, and does not blend them over the
        // transparent fill.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, width, height), source);
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(bitmap))
            return refused();
    }
    if (png.isEmpty() || png.size() > limit)
        return refused();
    // Cancellation is looked at only here, so a cancelled render still does its drawing and
    // encoding before the result is dropped.
    if (cancelled && cancelled())
        return std::unexpected(CameraError::cancellation());
    ScreenshotImage image;
    image.id = QUuid::createUuid();
    image.name = QStringLiteral("Camera Snapshot.png");
    image.png = png;
    image.width = width;
    image.height = height;
    image.originalBytes = png.size();
    return image;
}

} // namespace talvorn
