#pragma once

#include "TALVORN/island/controller/IslandInputs.h"
#include "TALVORN/launcher/timer/Timer.h"

#include <QDateTime>

namespace talvorn {

// The timer as the island lists it at `now`: what it times, and the time shown or left.
IslandTimer islandTimerOf(const TimerRun& run, const QDateTime& now);

} // namespace talvorn
