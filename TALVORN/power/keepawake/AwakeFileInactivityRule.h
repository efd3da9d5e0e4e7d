#pragma once

#include "TALVORN/power/keepawake/AwakeFileSignature.h"

#include <chrono>

namespace talvorn {

// Decides from successive readings when a file has gone idle: the last signature that differed from
// its predecessor, the continuous-clock instant it was first seen, and how long the file must stay
// unchanged.
struct AwakeFileInactivityRule {
    AwakeFileSignature signature;
    std::chrono::nanoseconds lastChange{0};
    double inactivity = 0;

    // True when the file is idle at `now`; a new signature is taken as activity and remembered.
    bool isIdle(const AwakeFileSignature& current, std::chrono::nanoseconds now) {
        if (current == signature)
            return double((now - lastChange).count()) / 1e9 >= inactivity;
        signature = current;
        lastChange = now;
        return false;
    }
};

} // namespace talvorn
