#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/vocabulary/TalvornModule.h"

namespace talvorn {

// A module's own accent colour, one of the system's named colours (mint, orange, purple, blue, teal,
// cyan or indigo), for its emblem and the window pages' module accents.
const AdaptiveColor& moduleTint(TalvornModule module);

} // namespace talvorn
