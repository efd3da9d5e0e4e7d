// Pictures from outside, in both inspection modes: nothing crashes, what the strict mode takes the
// any-format mode takes too, and an accepted picture is within the limits and decodes at its size.
#include "TALVORN/output/ImageTools.h"
#include "fuzz/FuzzCheck.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using talvorn::ImageTools;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)ImageTools::isStillPNG(bytes);
    const auto strict = ImageTools::inspectImageData(bytes, false);
    const auto any = ImageTools::inspectImageData(bytes, true);
    if (strict)
        require(any.has_value(), "the any-format mode takes what the strict mode takes", bytes);
    if (!any)
        return 0;
    require(any->width >= 1 && any->height >= 1 && any->width <= ImageTools::sideLimit
                && any->height <= ImageTools::sideLimit && any->width * any->height <= ImageTools::pixelLimit,
            "an accepted picture is within the limits", bytes);
    const auto small = ImageTools::decodeImageThumbnail(bytes, 64);
    if (small)
        require(std::max(small->width(), small->height()) <= 64, "a bounded decode stays within its edge", bytes);
    return 0;
}
