// A monitor's DDC/CI reply as the bus delivers it, garbled or not: parsing never crashes, and what it
// accepts carries its own checksum and values within 16 bits.
#include "TALVORN/devices/displays/Ddc.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const talvorn::Ddc::Control control : talvorn::Ddc::allControls) {
        if (const auto reading = talvorn::Ddc::parseReply(bytes, control)) {
            require(reading->value >= 0 && reading->value <= 65535 && reading->maximum >= 0 &&
                        reading->maximum <= 65535,
                    "values fit 16 bits", bytes);
            quint8 sum = 0x50;
            for (int i = 0; i < 10; ++i)
                sum ^= quint8(bytes.at(i));
            require(sum == quint8(bytes.at(10)), "an accepted reply carries its checksum", bytes);
        }
    }
    return 0;
}
