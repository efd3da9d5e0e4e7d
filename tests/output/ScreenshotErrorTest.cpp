/*
 * Pins the exact wording that ScreenshotError::make gives for each kind in a table of kind and
 * sentence pairs. The message is compared as a whole, so a change of wording or of a number in it,
 * such as the 24 megapixels, needs the same change here.
 */
#include "TALVORN/output/ScreenshotError.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace talvorn {
namespace {

TEST(ScreenshotErrorTest, EachKindSaysItsSentence) {
    using E = ScreenshotError::Kind;
    // A kind left out of this table goes unchecked, so a new one needs a row of its own.
    const std::vector<std::pair<E, const char*>> sentences{
        {E::limit, "Use an image up to 24 megapixels and 24,000 pixels per edge. Input is limited to 32 MiB and each PNG to 128 MiB."},
        {E::decode, "This image could not be decoded as a static 8-bit SDR image. Choose a JPEG or PNG."},
        {E::selection, "Choose a nonempty area inside the image. Selection coordinates are pixels from its top-left corner."},
        {E::text, "Use up to 2,048 UTF-8 bytes of text and a font size from 10 to 256 pixels."},
        {E::changed, "The picture or the chosen capture source changed in the meantime. Check the picture shown, or "
                     "press Refresh Sources in the Capture card, then try again."},
        {E::outputName, "Use one new PNG file name without slashes, reserved names, or a trailing space or period. Existing files are never overwritten."},
    };
    for (const auto& [kind, sentence] : sentences)
        EXPECT_EQ(ScreenshotError::make(kind).message, QString::fromUtf8(sentence));
}

} // namespace
} // namespace talvorn
