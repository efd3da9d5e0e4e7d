/*
 * Decodes a record's PNG bytes for text recognition and refuses an image that does not match its
 * record. prepare() moves the entry into a job on a one-thread pool and passes the promise's
 * cancel state to prepareNow(), which does all the checking. Every failure leaves as a
 * ClipboardError, with decoding messages passed on unchanged.
 */
#include "TALVORN/clipboard/records/ClipboardOCRPreparation.h"

#include "TALVORN/clipboard/records/ClipboardOCRError.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

namespace talvorn {

ClipboardOCRPreparation::ClipboardOCRPreparation() {
    m_executor.setMaxThreadCount(1);
}

ClipboardOCRPreparation::~ClipboardOCRPreparation() {
    // Blocks until a running decode has ended, so whoever drops the last owner may wait here.
    m_executor.waitForDone();
}

QFuture<std::expected<OCRImage, ClipboardError>> ClipboardOCRPreparation::prepare(ClipboardEntry entry) {
    return QtConcurrent::run(&m_executor, [entry = std::move(entry)](
                                              QPromise<std::expected<OCRImage, ClipboardError>>& promise) {
        promise.addResult(prepareNow(entry, [&promise] { return promise.isCanceled(); }));
    });
}

std::expected<OCRImage, ClipboardError> ClipboardOCRPreparation::prepareNow(const ClipboardEntry& entry,
                                                                            const std::function<bool()>& cancelled) {
    const ClipboardImage* image = entry.payload.asImage();
    // The order matters: image is tested before png is read through it, and png before it is
    // dereferenced below.
    if (!entry.isValid() || !image || !image->png)
        return std::unexpected(ClipboardError::passedOn(ClipboardOCRError::of(ClipboardOCRError::Kind::imageRequired).message));
    const auto decoded = OCRImage::fromData(*image->png, entry.title, cancelled);
    if (!decoded)
        return std::unexpected(decoded.error().kind == OCRError::Kind::cancelled
                                   ? ClipboardError::of(ClipboardError::Kind::cancelled)
                                   : ClipboardError::passedOn(decoded.error().message));
    // Orientation 1 is upright. A record saved as 800 by 600 that decodes as 600 by 800 is
    // refused.
    if (decoded->width != image->width || decoded->height != image->height || decoded->orientation != 1)
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::item));
    // Catches a cancellation that came during or after decoding.
    if (cancelled && cancelled())
        return std::unexpected(ClipboardError::of(ClipboardError::Kind::cancelled));
    return *decoded;
}

} // namespace talvorn
