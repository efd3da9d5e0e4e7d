/*
 * Pairs each kind of text recognition failure with the sentence shown for it, looked up in the
 * application's translations. Callers that know only the kind use the general lookup, while a
 * failed area capture has its own builder because its sentence includes a status number. The text
 * is fixed when the error is made, so a later change of language does not alter an existing error.
 * Equality compares the sentence as well as the kind, so two capture failures with different
 * statuses are not equal.
 */
#include "TALVORN/vocabulary/OCRError.h"

#include <QCoreApplication>

namespace talvorn {

OCRError OCRError::of(Kind kind) {
    // There is no default case, so a compiler that warns about unhandled enumerators can point out
    // a kind without a sentence. The source text is also the translation key, so rewording it here
    // detaches its existing translations.
    switch (kind) {
    // The figures are written out by hand and have to follow byteLimit and pixelLimit in OCRImage
    // when those change.
    case Kind::imageTooLarge:
        return {kind, QCoreApplication::translate("OCRError", "Choose an image up to 24 MB and 24 megapixels. Crop or "
                                                              "resize a copy of a larger image first.")};
    // OCRImage also gives this kind for bytes that do not decode and for an orientation outside 1
    // to 8.
    case Kind::unsupportedImage:
        return {kind, QCoreApplication::translate("OCRError", "Choose a supported still image. Animated images and "
                                                              "multi-page image files are not supported.")};
    // OCRImageReceiving uses this kind for a busy or quitting page too, so the sentence covers
    // more than a change.
    case Kind::destinationChanged:
        return {kind, QCoreApplication::translate("OCRError", "OCR changed or is busy. Close this review and prepare "
                                                              "the transfer again. Your current image and text were "
                                                              "kept.")};
    case Kind::cancelled:
        return {kind, QCoreApplication::translate("OCRError", "Operation cancelled.")};
    case Kind::timedOut:
        return {kind, QCoreApplication::translate("OCRError", "Reading the text took too long and was stopped. Try "
                                                              "Fast quality or a smaller area.")};
    case Kind::busy:
        return {kind, QCoreApplication::translate("OCRError", "Text recognition is still finishing earlier work. Try "
                                                              "again in a moment.")};
    case Kind::recognition:
        return {kind, QCoreApplication::translate("OCRError", "The text recognition engine (Tesseract with its English "
                                                              "data) could not be started.")};
    case Kind::screenPermission:
        return {kind, QCoreApplication::translate("OCRError", "Screen access is needed to capture an area. Allow screen "
                                                              "capture in the desktop's privacy settings, then try again. "
                                                              "Image files can be recognized without that permission.")};
    case Kind::captureUnavailable:
        return {kind, QCoreApplication::translate("OCRError", "The screen cannot be captured in this session. Choose an "
                                                              "image file instead.")};
    case Kind::captureCancelled:
        return {kind, QCoreApplication::translate("OCRError", "No image was created. The area selection was cancelled.")};
    case Kind::alreadyCapturing:
        return {kind, QCoreApplication::translate("OCRError", "Finish or cancel the current area selection first.")};
    // Without a real status the sentence shows -1.
    case Kind::captureFailed:
        return captureFailed(-1);
    case Kind::disabled:
        return {kind, QCoreApplication::translate("OCRError", "Enable OCR before recognizing text.")};
    case Kind::imageRequired:
        return {kind, QCoreApplication::translate("OCRError", "Choose an image or capture an area first.")};
    case Kind::changedFile:
        return {kind, QCoreApplication::translate("OCRError", "The image changed while it was being read. Choose it again.")};
    // OCRImage::fromFile gives this for an empty path, a failed open or read, an empty file and
    // anything that is not a regular file.
    case Kind::unavailableFile:
        return {kind, QCoreApplication::translate("OCRError", "The selected image could not be read. Check its location "
                                                              "and access, then choose it again.")};
    case Kind::unsupportedLanguage:
        return {kind, QCoreApplication::translate("OCRError", "The selected language is not installed for Tesseract. "
                                                              "Refresh Languages or choose Automatic.")};
    case Kind::textTooLarge:
        return {kind, QCoreApplication::translate("OCRError", "The recognized text exceeds the 256 KB limit. Shorten the "
                                                              "text before copying or sending it.")};
    }
    // Reached only with a value outside the enumeration; the message is then empty.
    return {kind, QString()};
}

OCRError OCRError::captureFailed(int status) {
    // The number is filled in after translation, so each translated sentence must keep the %1
    // placeholder.
    return {Kind::captureFailed, QCoreApplication::translate("OCRError", "The screen could not capture the selected area "
                                                                         "(status %1). Check screen access and try again.")
                                     .arg(status)};
}

} // namespace talvorn
