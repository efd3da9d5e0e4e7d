#pragma once

#include "TALVORN/app/kit/AdaptiveColor.h"
#include "TALVORN/app/model/TalvornModule.h"

namespace talvorn {

// A module's own accent colour, one of the system's named colours (mint, orange, purple, blue, teal,
// cyan or indigo), for its emblem and the window pages' module accents.
const AdaptiveColor& moduleTint(TalvornModule module);

} // namespace talvorn
