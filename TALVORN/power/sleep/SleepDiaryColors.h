#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

namespace talvorn {

// The colours of the sleep pages.
class SleepDiaryColors final {
public:
    // Symbols, figures and session events.
    static const AdaptiveColor& accent();
    // The primary buttons.
    static const AdaptiveColor& primary();
    // Sleep requests.
    static const AdaptiveColor& sleep();
};

} // namespace talvorn
