#pragma once

#include "TALVORN/vocabulary/TalvornModule.h"

#include <QString>
#include <optional>

namespace talvorn {

// Why this launch runs in safe mode. Decided once, at launch (LaunchGuard), and never changed.
struct SafeModeReason {
    enum class Kind {
        // At least two launches in a row did not finish; `count` (2 to 99) says how many.
        unfinishedLaunches,
        // The previous launch hung during start-up: `part` is the step it hung in, `module` the
        // module being switched then, if any.
        stoppedResponding,
        // The user asked for it ("--safe-mode" or Shift held at launch).
        requested,
    };

    Kind kind = Kind::requested;
    int count = 0;
    QString part;
    std::optional<TalvornModule> module;

    // The sentence the safe-mode banner shows.
    QString message() const;

    friend bool operator==(const SafeModeReason&, const SafeModeReason&) = default;
};

} // namespace talvorn
