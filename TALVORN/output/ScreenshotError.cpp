/*
 * Turns a failure kind into the sentence shown for it, so code that detects a failure passes on
 * only the kind. These sentences are fixed literals and take no values from the failing call, so
 * the sizes they quote must be kept in step by hand with the limits enforced elsewhere.
 */
#include "TALVORN/output/ScreenshotError.h"

namespace talvorn {

// The braces fill only `kind` and `message`; `cancelled` keeps its default of false, so an error
// made here never counts as ended by the user.
ScreenshotError ScreenshotError::make(Kind kind) {
    switch (kind) {
    case Kind::capturePermission:
        return {kind, QStringLiteral("TALVORN isn't allowed to see the screen. Allow screen capture in the desktop's "
                                     "privacy settings, then try again. Editing an image file does not need this.")};
    case Kind::captureUnavailable:
        return {kind, QStringLiteral("This capture target is no longer available. Choose an on-screen window or a "
                                     "connected display.")};
    case Kind::selection:
        return {kind, QStringLiteral("Choose a nonempty area inside the image. Selection coordinates are pixels "
                                     "from its top-left corner.")};
    case Kind::limit:
        return {kind, QStringLiteral("Use an image up to 24 megapixels and 24,000 pixels per edge. Input is limited "
                                     "to 32 MiB and each PNG to 128 MiB.")};
    case Kind::decode:
        return {kind, QStringLiteral("This image could not be decoded as a static 8-bit SDR image. Choose a JPEG or "
                                     "PNG.")};
    case Kind::text:
        return {kind, QStringLiteral("Use up to 2,048 UTF-8 bytes of text and a font size from 10 to 256 pixels.")};
    case Kind::changed:
        return {kind, QStringLiteral("The picture or the chosen capture source changed in the meantime. Check the "
                                     "picture shown, or press Refresh Sources in the Capture card, then try again.")};
    case Kind::outputName:
        return {kind, QStringLiteral("Use one new PNG file name without slashes, reserved names, or a trailing space or "
                                     "period. Existing files are never overwritten.")};
    // `platform` has no fixed sentence, so it leaves the switch and gets an empty message;
    // `fromPlatform` is the way to carry the facility's text.
    case Kind::platform:
        break;
    }
    return {Kind::platform, QString()};
}

} // namespace talvorn
