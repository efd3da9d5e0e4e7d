/*
 * Answers what charge limit the batteries report by reading their thresholds anew on each call,
 * and turns down each request to change it, with an error that tells a bad percentage from an
 * unavailable road.
 */
#include "TALVORN/power/charge/NativeChargeLimitService.h"

#include "shared/ChargeThresholdSysfs.h"

namespace talvorn {

NativeChargeLimitService::NativeChargeLimitService(QString root) : m_root(std::move(root)) {}

std::optional<NativeChargeLimitState> NativeChargeLimitService::status() const { return ChargeThresholdSysfs(m_root).status(); }

std::expected<void, NativeChargeLimitError> NativeChargeLimitService::setLimit(int percentage) {
    const auto state = status();
    if (!state || !state->supported)
        return std::unexpected(NativeChargeLimitError::unavailable());
    // With choices of 60, 80 and 100, a request for 70 ends as `notAllowed(70)`, while 80 passes
    // here and still ends as `unavailable`.
    if (percentage < 1 || percentage > 100 || !state->choices.contains(percentage))
        return std::unexpected(NativeChargeLimitError::notAllowed(percentage));
    // The thresholds belong to root: only Quorvel writes them.
    return std::unexpected(NativeChargeLimitError::unavailable());
}

std::expected<void, NativeChargeLimitError> NativeChargeLimitService::perform(const QString&) {
    return std::unexpected(NativeChargeLimitError::unavailable());
}

} // namespace talvorn
