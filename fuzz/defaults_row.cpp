// One row of the settings database as another program (or a damaged disk) may have left it: a type
// tag and the value's bytes.
#include "fuzz/FuzzCheck.h"
#include "platform/defaults/DefaultsRowCodec.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;
using talvorn::fuzz::sameValue;
using talvorn::platform::DefaultsRowCodec;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the tag (one past the known ones stands for a tag of a later version); the
    // rest is the stored bytes.
    static const QByteArrayView tags[] = {"data",  "string", "bool",       "integer",
                                          "double", "array", "dictionary", "colour"};
    if (size == 0)
        return 0;
    const QByteArrayView type = tags[data[0] % std::size(tags)];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const std::optional<QVariant> value = DefaultsRowCodec::decode(type, bytes);
    if (!value)
        return 0;
    require(DefaultsRowCodec::knownType(type), "only a known tag decodes");
    // A value read from a row is written back in the same form when it changes elsewhere.
    const DefaultsRowCodec::Encoded encoded = DefaultsRowCodec::encode(*value);
    require(encoded.type == type, "a decoded value encodes under the tag it was read from", bytes);
    const std::optional<QVariant> again = DefaultsRowCodec::decode(encoded.type, encoded.bytes);
    require(again && sameValue(*again, *value), "a decoded value encodes to bytes that read back the same",
            bytes);
    return 0;
}
