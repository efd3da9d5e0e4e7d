// A motion draft as it lies beside a recording: whatever the bytes, decoding either refuses them or
// gives a draft whose encoding decodes to the same draft, and the document applies only valid settings.
#include "TALVORN/capture/motion/CaptureMotionSettings.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::CaptureMotionDraft;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto draft = CaptureMotionDraft::decode(bytes);
    if (!draft)
        return 0;
    const auto again = CaptureMotionDraft::decode(draft->encode());
    require(again.has_value(), "an encoded draft decodes", bytes);
    require(again->version == draft->version && again->bytes == draft->bytes &&
                again->modifiedMilliseconds == draft->modifiedMilliseconds,
            "the draft's stamp survives a round trip", bytes);
    // NaN cannot come out of JSON, so equal settings compare equal.
    require(again->settings == draft->settings, "the settings survive a round trip", bytes);
    require(again->settings.isValid() == draft->settings.isValid(), "validity is a property of the value", bytes);
    return 0;
}
