// Whatever the rates feed sends, every rate read is a positive finite number under a three-letter
// upper-case code, and a date is ten characters.
#include "TALVORN/launcher/search/LauncherRates.h"
#include "fuzz/FuzzCheck.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const talvorn::LauncherRates::Parsed parsed = talvorn::LauncherRates::parse(QString::fromUtf8(bytes));
    for (auto it = parsed.rates.cbegin(); it != parsed.rates.cend(); ++it) {
        require(std::isfinite(it.value()) && it.value() > 0, "a rate is positive and finite", bytes);
        require(it.key().size() == 3 && it.key() == it.key().toUpper(), "a code is three upper-case letters", bytes);
    }
    if (parsed.date)
        require(parsed.date->size() == 10, "a date has ten characters", bytes);
    return 0;
}
