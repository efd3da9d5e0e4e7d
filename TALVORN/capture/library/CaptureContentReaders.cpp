/*
 * Pulls the text out of a picture and the length out of a recording. The text path goes through
 * checks in rising order of cost: a bounded read, a look at the dimensions, the decode, then
 * recognition under a time limit and a shared gate. Each way out without text is reported as an
 * OCRError.
 */
#include "TALVORN/capture/library/CaptureContentReaders.h"

#include "TALVORN/capture/library/CaptureFolderFiles.h"
#include "TALVORN/capture/motion/MotionMedia.h"
#include "TALVORN/capture/ocr/VisionJob.h"
#include "TALVORN/kit/BlockingCall.h"

#include <QBuffer>
#include <QImageReader>
#include <cmath>

namespace talvorn {

QString CaptureContentReaders::cut(const QString& text, qsizetype limit) {
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    // The last unit kept must not be the first half of a pair: with limit 3 and a high surrogate
    // at index 2, end drops to 2. Units are UTF-16, and a limit of 0 skips the lookup at -1.
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

std::expected<QString, OCRError> CaptureContentReaders::readCaptureText(const QString& path, std::stop_token stop,
                                                                        std::chrono::milliseconds timeLimit) {
    if (stop.stop_requested())
        return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
    // Read as the library reads its files: no link, no FIFO; measured before it is decoded.
    const auto bytes = CaptureFolderFiles::readRegular(path, 32 * 1024 * 1024);
    if (!bytes)
        return std::unexpected(OCRError::of(bytes.error() == EFBIG ? OCRError::Kind::imageTooLarge
                                                                   : OCRError::Kind::unsupportedImage));
    QBuffer buffer;
    buffer.setData(*bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid())
        return std::unexpected(OCRError::of(OCRError::Kind::unsupportedImage));
    // Checked before the decode: 6000 × 4000 is exactly 24,000,000 and passes, 6001 × 4000 does
    // not.
    if (size.width() > 24000 || size.height() > 24000 || qint64(size.width()) * size.height() > 24000000)
        return std::unexpected(OCRError::of(OCRError::Kind::imageTooLarge));
    const QImage picture = reader.read();
    if (picture.isNull())
        return std::unexpected(OCRError::of(OCRError::Kind::unsupportedImage));

    // Shared by the cancel and perform closures, so the job lives as long as either is held.
    auto job = std::make_shared<VisionJob>(picture);
    auto run = BlockingCall::run<std::expected<VisionJob::Output, OCRError>>(
        timeLimit, BlockingCall::visionGate(), [job] { job->cancel(); }, [job] { return job->perform(); }, stop);
    // The outer result tells whether the run finished, the inner one whether recognition
    // succeeded.
    if (!run) {
        switch (run.error()) {
        case BlockingCall::Failure::timedOut:
            return std::unexpected(OCRError::of(OCRError::Kind::timedOut));
        case BlockingCall::Failure::busy:
            return std::unexpected(OCRError::of(OCRError::Kind::busy));
        case BlockingCall::Failure::cancelled:
            break;
        }
        return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
    }
    // A stop that arrives while recognition is finishing still wins over its result.
    if (stop.stop_requested())
        return std::unexpected(OCRError::of(OCRError::Kind::cancelled));
    if (!*run)
        return std::unexpected(run->error());
    QStringList lines;
    for (const VisionJob::Line& line : (*run)->lines)
        lines.append(line.text);
    return cut(lines.join(QLatin1Char('\n')), textLimit);
}

std::optional<double> CaptureContentReaders::movieDuration(const CaptureItem& item) {
    if (item.kind != CaptureItem::Kind::video)
        return std::nullopt;
    const auto info = probeRecording(item.path);
    // NaN compares false with <= 0, so isfinite has to catch it.
    if (!info || !std::isfinite(info->seconds) || info->seconds <= 0)
        return std::nullopt;
    return info->seconds;
}

} // namespace talvorn
