/*
 * Checks which texts validatedPNGFileName accepts: the ending may be in capitals, while a bare
 * ending, a slash, backslash or colon, empty text and a trailing space give no value.
 */
#include "TALVORN/output/ScreenshotExporting.h"

#include <gtest/gtest.h>

namespace talvorn {
namespace {

TEST(ScreenshotExportingNames, NewPNGNamesAreOneSafeComponentEndingInPNG) {
    for (const char* good : {"Shot.png", "Shot.PNG", "a.Png"})
        EXPECT_TRUE(validatedPNGFileName(QString::fromUtf8(good)).has_value()) << good;
    for (const char* bad : {".png", "shot.jpg", "a/b.png", "a\\b.png", "a:b.png", "", "x.png "})
        EXPECT_FALSE(validatedPNGFileName(QString::fromUtf8(bad)).has_value()) << bad;
}

} // namespace
} // namespace talvorn
