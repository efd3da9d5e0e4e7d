// The image tool's stored options: whatever the bytes, decoding never crashes, decoded options read back
// equal from their own encoding, and the checks that judge them agree with each other.
#include "TALVORN/files/imagetools/ImageToolOptions.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::ImageToolOptions;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto options = ImageToolOptions::decode(bytes);
    if (!options)
        return 0;
    require(ImageToolOptions::decode(options->encoded()) == options, "options read back as they were written", bytes);
    const QSet<QString> writable{QStringLiteral("public.jpeg"), QStringLiteral("public.png")};
    const bool valid = options->isValid(writable);
    require(valid || !options->acceptsSizes({1}, writable), "invalid options accept no output", bytes);
    if (const auto target = options->perImageTargetBytes(writable))
        require(valid && *target >= 1 && *target <= ImageToolOptions::imageByteLimit, "a per-image target is in range",
                bytes);
    return 0;
}
