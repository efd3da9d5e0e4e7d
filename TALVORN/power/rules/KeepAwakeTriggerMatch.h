#pragma once

#include "TALVORN/power/awakerules/KeepAwakeTriggerOccurrence.h"

#include <QDateTime>
#include <optional>

namespace talvorn {

// A trigger that holds now: which occurrence of it, and when that occurrence ends by itself (known
// only for schedule windows).
struct KeepAwakeTriggerMatch {
    KeepAwakeTriggerOccurrence occurrence;
    std::optional<QDateTime> endsAt;

    friend bool operator==(const KeepAwakeTriggerMatch&, const KeepAwakeTriggerMatch&) = default;
};

} // namespace talvorn
