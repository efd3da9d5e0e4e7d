// The public model-price catalogue as downloaded, and the cache file it is kept in.
#include "fuzz/FuzzCheck.h"
#include "TALVORN/automation/aiusage/AIPricingCatalog.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

using talvorn::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto catalog = talvorn::AIPricingCatalog::parseCatalog(bytes, talvorn::AIPricingCatalog::takenProviders());
    for (const auto& models : catalog) {
        for (auto it = models.cbegin(); it != models.cend(); ++it) {
            require(it.key() == it.key().toLower(), "model keys are lower case", bytes);
            require(std::isfinite(it->input) && it->input >= 0 && std::isfinite(it->output) && it->output >= 0,
                    "base rates are finite and not negative", bytes);
        }
    }
    const QDateTime at(QDate(2025, 3, 10), QTime(9, 0), Qt::UTC);
    const auto saved = talvorn::AIPricingCatalog::decodeSaved(talvorn::AIPricingCatalog::encodeSaved(catalog, at));
    require(saved && saved->first == catalog && saved->second == at, "a parsed catalogue is cached and read back unchanged", bytes);
    (void)talvorn::AIPricingCatalog::decodeSaved(bytes);
    return 0;
}
