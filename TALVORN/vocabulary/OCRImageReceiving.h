#pragma once

#include "TALVORN/vocabulary/OCRError.h"
#include "TALVORN/vocabulary/OCRImage.h"
#include "TALVORN/vocabulary/OCRImageDestination.h"

#include <QObject>
#include <expected>
#include <functional>

namespace talvorn {

// Text recognition as another tool hands it an image: the page as it is now, and the image made
// current there when the page is still as the hand-off saw it. Text recognition implements it and the
// shell hands it to the tools that send images, so they need nothing else of it. Main thread: every
// call and the signal.
class OCRImageReceiving : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A snapshot for a hand-off; `destinationChanged` while text recognition is busy or quitting.
    virtual std::expected<OCRImageDestination, OCRError> currentDestination() const = 0;
    // Makes `image` current when the page is still as `expected` recorded it, switching text
    // recognition on through `enable` when it was off. Recognition is not started.
    virtual std::expected<void, OCRError> acceptClipboardImage(OCRImage image, const OCRImageDestination& expected,
                                                               const std::function<void()>& enable) = 0;

signals:
    // Anything of text recognition changed, its page among it.
    void changed();
};

} // namespace talvorn
