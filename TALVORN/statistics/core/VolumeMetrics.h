#pragma once

#include "platform/sysstats/StatisticsRecords.h"

namespace talvorn {

using VolumeMetrics = platform::VolumeMetrics;

} // namespace talvorn
