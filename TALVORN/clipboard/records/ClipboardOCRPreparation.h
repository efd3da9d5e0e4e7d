#pragma once

#include "TALVORN/clipboard/store/ClipboardEntry.h"
#include "TALVORN/clipboard/store/ClipboardError.h"
#include "TALVORN/vocabulary/OCRImage.h"

#include <QFuture>
#include <QThreadPool>
#include <expected>

namespace talvorn {

// Turns one clipboard image record, with its bytes, into an image for text recognition, on a thread of
// its own: the record must be a valid image with its bytes, decode as one still image, and have the
// saved pixel size and an upright orientation. Made anew for every transfer; keeps nothing.
class ClipboardOCRPreparation final {
public:
    ClipboardOCRPreparation();
    ~ClipboardOCRPreparation();

    // Cancelling the future stops the work before it decodes; the future then ends without a result.
    QFuture<std::expected<OCRImage, ClipboardError>> prepare(ClipboardEntry entry);
    // The same, now, on the calling thread.
    static std::expected<OCRImage, ClipboardError> prepareNow(const ClipboardEntry& entry,
                                                              const std::function<bool()>& cancelled = {});

private:
    QThreadPool m_executor;
};

} // namespace talvorn
