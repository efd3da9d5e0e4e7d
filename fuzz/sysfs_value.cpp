// One power-supply attribute as the kernel (or a fixture) prints it: the integer rule accepts exactly
// an optional sign and digits within 64 bits, after one trailing newline, and agrees with a plain
// reference reading.
#include "shared/BatterySysfsReader.h"
#include "fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using talvorn::BatterySysfsReader;
using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto value = BatterySysfsReader::parseInteger(bytes);
    QByteArray text = bytes;
    if (text.endsWith('\n'))
        text.chop(1);
    bool wellFormed = !text.isEmpty();
    for (qsizetype i = 0; i < text.size() && wellFormed; ++i) {
        const char c = text.at(i);
        wellFormed = (c >= '0' && c <= '9') || (i == 0 && (c == '+' || c == '-') && text.size() > 1);
    }
    bool fits = false;
    const qlonglong reference = wellFormed ? text.toLongLong(&fits) : 0;
    require(value.has_value() == (wellFormed && fits), "whole signed 64-bit numbers only", bytes);
    if (value)
        require(*value == reference, "the value is the number written", bytes);
    return 0;
}
