#pragma once

#include "TALVORN/kit/AdaptiveColor.h"

namespace talvorn {

// The two colours of the clipboard page, shared by its rows, sections and sheets.
struct ClipboardPageColors final {
    // The header's symbol, the "More" tiles, the paste-in-order guide and the rows' kind icons.
    static const AdaptiveColor& symbol();
    // The notices' buttons, "Turn On History" and the pick numbers.
    static const AdaptiveColor& accent();
};

} // namespace talvorn
