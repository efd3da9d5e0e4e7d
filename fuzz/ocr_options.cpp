// Text recognition's stored options: whatever the bytes, decoding never crashes and decoded options
// read back equal from their own encoding.
#include "TALVORN/capture/ocr/OCRRecords.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::OCROptions;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto options = OCROptions::decode(bytes);
    if (!options)
        return 0;
    require(OCROptions::decode(options->encode()) == options, "options read back as they were written", bytes);
    (void)OCROptions::isValidLanguage(options->language);
    return 0;
}
