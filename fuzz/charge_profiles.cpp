// The stored charging profile library and profile rules, as another copy or an import may have written
// them: decoding never fails loudly, the checks never crash, and what decodes encodes to bytes that
// decode to the same record.
#include "TALVORN/power/charge/ChargeAutomation.h"
#include "TALVORN/power/charge/ChargeProfileLibrary.h"
#include "fuzz/FuzzCheck.h"

#include <QTimeZone>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto library = talvorn::ChargeProfileLibrary::decode(bytes)) {
        const auto again = talvorn::ChargeProfileLibrary::decode(library->encode());
        require(again.has_value() && *again == *library, "a decoded library round-trips", bytes);
        if (library->isValid() && library->profiles.size() > 1)
            require(library->removing(library->selectedID).has_value(), "a valid library can lose its selection", bytes);
    }
    if (const auto automation = talvorn::ChargeAutomation::decode(bytes)) {
        const auto again = talvorn::ChargeAutomation::decode(automation->encode());
        require(again.has_value() && *again == *automation, "decoded rules round-trip", bytes);
        const QDateTime now(QDate(2026, 12, 18), QTime(23, 30), QTimeZone::utc());
        for (const auto& rule : automation->rules)
            (void)rule.matches(now, QTimeZone::utc(), true);
    }
    return 0;
}
