#pragma once

#include "Quorvel/ChargeDecision.h"
#include "shared/BatterySnapshot.h"
#include "shared/ChargeProfile.h"

#include <QDateTime>
#include <optional>

namespace quorvel {

// The charge-limit rule with hysteresis around the limit and a 3-degree thermal band; an older reading
// never overrides a newer one.
struct ChargePolicy {
    ChargeDecision decision = ChargeDecision::system;
    bool thermalHold = false;
    std::optional<QDateTime> lastSample;

    void reset();

    // The first stage, run before anything changes: is this reading fit to decide on?
    static bool usable(const talvorn::BatterySnapshot& sample, const QDateTime& now, bool ready);
    // allowCharging or holdCharging; nothing when the reading or profile is unusable (the policy is then reset).
    std::optional<ChargeDecision> evaluate(const talvorn::BatterySnapshot& sample, const talvorn::ChargeProfile& profile,
                                           bool topUp, const QDateTime& now);
};

} // namespace quorvel
