// The older JSON settings file that is imported into the database on first start.
#include "fuzz/FuzzCheck.h"
#include "platform/defaults/DefaultsJsonCodec.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::fuzz::sameValue;
using talvorn::platform::DefaultsJsonCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto values = DefaultsJsonCodec::decode(bytes);
    if (!values) {
        require(!values.error().message.isEmpty(), "a damaged file is reported with a reason");
        return 0;
    }
    // Whatever was imported is written again in this form, and must read back unchanged.
    const auto again = DefaultsJsonCodec::decode(DefaultsJsonCodec::encode(*values));
    require(again && sameValue(QVariant(*again), QVariant(*values)),
            "an imported file encodes to one that reads back the same", bytes);
    return 0;
}
