// The EXIF orientation reader of text recognition's image intake: whatever the bytes of a JPEG, PNG,
// WebP or TIFF, it never reads past them, and the intake admits only orientations 1 to 8.
#include "TALVORN/vocabulary/OCRImage.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzGuiApplication.h"

#include <cstddef>
#include <cstdint>

using talvorn::OCRImage;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    talvorn::fuzz::startGuiApplication("fuzz_ocr_exif"); // the image format plugins
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)OCRImage::exifOrientation(bytes);
    if (size > 65536)
        return 0;
    const auto image = OCRImage::fromData(bytes, QStringLiteral("fuzz"));
    if (image)
        require(image->orientation >= 1 && image->orientation <= 8 && image->width >= 1 && image->height >= 1,
                "an admitted image has an orientation of 1 to 8 and a size", bytes);
    return 0;
}
