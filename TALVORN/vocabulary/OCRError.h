#pragma once

#include <QString>

namespace talvorn {

// A failure of text recognition; `message` is the sentence the user reads.
struct OCRError {
    enum class Kind {
        imageTooLarge, unsupportedImage, destinationChanged, cancelled, timedOut, busy, recognition,
        screenPermission, captureUnavailable, captureCancelled, alreadyCapturing, captureFailed, disabled,
        imageRequired, changedFile, unavailableFile, unsupportedLanguage, textTooLarge,
    };

    Kind kind = Kind::unsupportedImage;
    QString message;

    static OCRError of(Kind kind);
    // The area capture ended with `status` instead of a picture.
    static OCRError captureFailed(int status);

    friend bool operator==(const OCRError&, const OCRError&) = default;
};

} // namespace talvorn
