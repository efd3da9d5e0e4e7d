#pragma once

#include <QString>

namespace talvorn {

// A failure of text recognition; `message` is the sentence the user reads.
struct OCRError {
    enum class Kind {
        imageTooLarge, unsupportedImage, destinationChanged, cancelled, timedOut, busy, recognition,
        screenPermission, captureUnavailable, captureCancelled, alreadyCapturing,
    };

    Kind kind = Kind::unsupportedImage;
    QString message;

    static OCRError of(Kind kind);

    friend bool operator==(const OCRError&, const OCRError&) = default;
};

} // namespace talvorn
