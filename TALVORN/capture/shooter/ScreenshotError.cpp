/*
 * Pairs each kind of screenshot failure with its fixed sentence, while text that comes from the
 * platform enters through fromPlatform() instead.
 */
#include "TALVORN/capture/shooter/ScreenshotError.h"

namespace talvorn {

ScreenshotError ScreenshotError::make(Kind kind) {
    // There is no default label, so compilers that check enum switches can point out a new kind
    // that has no sentence yet.
    switch (kind) {
    case Kind::capturePermission:
        return {kind, QStringLiteral("Screen capture needs Screen Recording access. Grant access explicitly, then "
                                     "refresh. Editing an image file does not need this permission.")};
    case Kind::captureUnavailable:
        return {kind, QStringLiteral("This capture target is no longer available. Refresh the list and choose an "
                                     "on-screen window or connected display.")};
    case Kind::selection:
        return {kind, QStringLiteral("Choose a nonempty area inside the image. Selection coordinates are pixels "
                                     "from its top-left corner.")};
    case Kind::limit:
        return {kind, QStringLiteral("Use an image up to 24 megapixels and 24,000 pixels per edge. Input is "
                                     "limited to 32 MiB and each PNG to 128 MiB.")};
    case Kind::decode:
        return {kind, QStringLiteral("This image could not be decoded as a static 8-bit SDR image. Choose a JPEG "
                                     "or PNG.")};
    // This kind has no fixed sentence: make() gives it an empty message, so use fromPlatform()
    // when there is text to show.
    case Kind::platform:
        break;
    }
    return {Kind::platform, QString()};
}

} // namespace talvorn
