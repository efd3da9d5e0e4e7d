// The video tools' stored choices: the tracking record and the quick converter's format and size. Any
// bytes decode to nothing or to a choice that encodes and decodes to itself.
#include "TALVORN/files/video/VideoQuickMedia.h"
#include "TALVORN/files/video/VideoToolRecords.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto tracking = talvorn::VideoPreparationPreferences::decode(bytes)) {
        require(tracking->version == 1, "only the first version is read", bytes);
        require(talvorn::VideoPreparationPreferences::decode(tracking->encoded()) == tracking, "the record reads back", bytes);
    }
    const QString text = QString::fromUtf8(bytes);
    if (const auto format = talvorn::VideoQuickMedia::formatFromRawValue(text))
        require(talvorn::VideoQuickMedia::rawValue(*format) == text, "a format is only its own name", bytes);
    if (const auto quickSize = talvorn::VideoQuickMedia::sizeFromRawValue(text))
        require(talvorn::VideoQuickMedia::rawValue(*quickSize) == text, "a size is only its own name", bytes);
    return 0;
}
