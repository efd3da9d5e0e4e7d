/*
 * Writes one picture in each supported test format, reads it back as a thumbnail at three sizes
 * and checks that the result has the picture's expected colour throughout.
 */
#include "TALVORN/capture/library/CaptureThumbnails.h"

#include "tests/support/PictureFormats.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

class CaptureThumbnailsFormatTest : public ::testing::TestWithParam<testing::PictureFormat> {};

TEST_P(CaptureThumbnailsFormatTest, AThumbnailShowsThePicturesOwnColour) {
    const testing::PictureFormat& picture = GetParam();
    const QString path = picture.write(testing::temporaryFolder());
    ASSERT_FALSE(path.isEmpty());
    // Smaller than the picture, so it is scaled; larger, so it is not; and of another shape.
    for (const QSize pixels : {QSize(176, 110), QSize(1600, 1000), QSize(40, 12)}) {
        SCOPED_TRACE(std::to_string(pixels.width()) + "x" + std::to_string(pixels.height()));
        const auto thumbnail = CaptureThumbnails::read(path, pixels);
        ASSERT_TRUE(thumbnail.has_value());
        // The bound is the larger of the two widths, so a picture may keep its own size but must
        // not grow past the requested one.
        EXPECT_LE(thumbnail->width(), std::max(pixels.width(), picture.size.width()));
        testing::expectOneColour(*thumbnail, picture.expected());
    }
}

// Each format becomes a test of its own, named after it, so a failure shows which format broke.
INSTANTIATE_TEST_SUITE_P(PicturesAUserMeets, CaptureThumbnailsFormatTest,
                         ::testing::ValuesIn(testing::pictureFormats()), testing::pictureFormatName);

} // namespace
} // namespace talvorn
