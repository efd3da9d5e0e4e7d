#pragma once

#include "TALVORN/island/controller/IslandValues.h"
#include "TALVORN/kit/AdaptiveColor.h"

namespace talvorn {

// The colour of an activity kind wherever the island or its settings draw that kind.
AdaptiveColor islandActivityTint(IslandActivityKind kind);

} // namespace talvorn
