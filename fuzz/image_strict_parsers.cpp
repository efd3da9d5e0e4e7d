// The strict mode's own parsers, reached past the type sniffing: the input is set behind a PNG
// signature and a valid header, behind a JPEG's start marker, and behind a HEIF file-type box, so
// the chunk walk, the segment walk and the container reader see outside bytes from their first step.
#include "TALVORN/output/ImageHeif.h"
#include "TALVORN/output/ImageTools.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::ImageTools;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    // An 8-bit 2×2 RGB header; its CRC is never read by the walk.
    const QByteArray png = QByteArray::fromHex("89504e470d0a1a0a0000000d494844520000000200000002080200000000000000") + input;
    const QByteArray jpeg = QByteArray::fromHex("ffd8") + input;
    const QByteArray heif = QByteArray::fromHex("0000001c667479706865696300000000") + input;
    for (const QByteArray& bytes : {png, jpeg, heif}) {
        const auto strict = ImageTools::inspectImageData(bytes, false);
        const auto any = ImageTools::inspectImageData(bytes, true);
        if (strict)
            require(any.has_value(), "the any-format mode takes what the strict mode takes", bytes);
    }
    if (ImageTools::isStillPNG(png))
        require(ImageTools::sniffType(png) == QStringLiteral("public.png"), "a still PNG is a PNG", png);
    if (const auto facts = talvorn::ImageHeif::inspect(heif)) {
        (void)facts;
        (void)talvorn::ImageHeif::decode(heif);
    }
    return 0;
}
