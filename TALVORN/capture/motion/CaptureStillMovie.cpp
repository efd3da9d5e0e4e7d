/*
 * Turns the bytes of a still picture into an MP4 clip that shows it for a given time. The picture
 * is measured, decoded at a bounded size and painted once onto an opaque frame, which is then
 * encoded again and again. The encoder writes to a partial file in the target's folder, and only a
 * finished clip is moved to the target name. Failures and cancellation along the way remove the
 * partial file.
 */
#include "TALVORN/capture/motion/CaptureStillMovie.h"

#include "TALVORN/capture/library/CaptureFolderFiles.h"
#include "TALVORN/capture/motion/MotionMedia.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn {
namespace {

ScreenshotError decodeError() { return ScreenshotError::make(ScreenshotError::Kind::decode); }

// The picture upright, at most 1,920 pixels on its longer edge, measured before it is decoded.
std::expected<QImage, ScreenshotError> decodeScaled(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::unexpected(decodeError());
    // Judged from the reported size, so an oversized picture is refused before its pixels take up
    // memory. 6000×4000 is exactly 24,000,000 and passes; 6001×4000 does not.
    if (size.width() > 24000 || size.height() > 24000 || qint64(size.width()) * size.height() > 24000000)
        return std::unexpected(ScreenshotError::make(ScreenshotError::Kind::limit));
    const int longer = std::max(size.width(), size.height());
    if (longer > CaptureStillMovie::longestEdge) {
        // 4000×3000 gives a scale of 0.48 and becomes 1920×1440. For a very thin picture the short
        // side may round to 0, as 24000×5 would, so it is held at 1.
        const double scale = double(CaptureStillMovie::longestEdge) / longer;
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::unexpected(decodeError());
    return image;
}

} // namespace

qint64 CaptureStillMovie::frameCount(double seconds) { return std::llround(seconds * framesPerSecond); }

std::expected<void, ScreenshotError> CaptureStillMovie::write(const QByteArray& bytes, const QString& target,
                                                              double seconds, std::stop_token stop) {
    // Written as a negated range so that a NaN is refused too.
    if (!(seconds >= 0.5 && seconds <= 30))
        return std::unexpected(decodeError());
    auto picture = decodeScaled(bytes);
    if (!picture)
        return std::unexpected(picture.error());
    // Both sides are rounded down to an even number, 1281 to 1280, and a side of 1 becomes 2
    // instead of 0.
    const int width = std::max(2, picture->width() / 2 * 2);
    const int height = std::max(2, picture->height() / 2 * 2);
    QImage frame(width, height, QImage::Format_RGB32);
    // The frame format has no alpha, so transparent parts of the picture show this black.
    frame.fill(Qt::black);
    {
        // The inner block ends the painter before the frame goes to the encoder. The picture is
        // stretched to the even size, not cropped.
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(0, 0, width, height), *picture);
    }

    const QFileInfo targetInfo(target);
    const QString partial =
        targetInfo.dir().filePath(QString::fromUtf8(CaptureFolderFiles::partialName(QStringLiteral(".mp4"))));
    const auto removePartial = [&partial] { QFile::remove(partial); };
    MotionEncoder::Options options;
    options.width = width;
    options.height = height;
    options.framesPerSecond = framesPerSecond;
    options.bitRate = bitRate;
    // Every frame is the same picture, so the encoder's own choice of threads (24 on 16 cores) only
    // holds more frames in memory: four encoded a 1920×1440 movie faster and in 0.5 GB less.
    options.threads = 4;
    auto encoder = MotionEncoder::create(partial, options);
    if (!encoder) {
        removePartial();
        return std::unexpected(encoder.error());
    }
    const qint64 frames = frameCount(seconds);
    for (qint64 i = 0; i < frames; ++i) {
        // Asked before each frame; a stop that arrives after the last frame's check no longer
        // cancels the clip.
        if (stop.stop_requested()) {
            // The encoder is destroyed before its output file is removed, here and in the failure
            // paths below.
            encoder->reset();
            removePartial();
            return std::unexpected(ScreenshotError::fromPlatform(QStringLiteral("The motion clip was cancelled.")));
        }
        if (auto written = (*encoder)->writeFrame(frame, i); !written) {
            encoder->reset();
            removePartial();
            return std::unexpected(written.error());
        }
    }
    auto finished = (*encoder)->finish();
    // The result of finishing is kept first, then the encoder goes, so it is gone before the file
    // is moved or deleted.
    encoder->reset();
    if (!finished) {
        removePartial();
        return std::unexpected(finished.error());
    }
    const int folder = ::open(QFile::encodeName(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Both names are bare file names within the same open folder, so the clip changes only its
    // name.
    const auto moved = CaptureFolderFiles::moveNoReplace(folder, QFile::encodeName(QFileInfo(partial).fileName()),
                                                         folder, QFile::encodeName(targetInfo.fileName()));
    // The outcome is already held in `moved`, so closing the folder cannot disturb the error
    // reported below.
    if (folder >= 0)
        ::close(folder);
    if (!moved) {
        removePartial();
        return std::unexpected(ScreenshotError::fromPlatform(CaptureFolderFiles::describe(moved.error())));
    }
    return {};
}

} // namespace talvorn
