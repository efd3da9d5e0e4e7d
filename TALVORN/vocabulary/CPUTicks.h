#pragma once

#include "platform/sysstats/StatisticsRecords.h"

namespace talvorn {

using CPUTicks = platform::CPUTicks;

} // namespace talvorn
