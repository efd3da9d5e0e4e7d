#pragma once

#include "TALVORN/statistics/archive/StatisticsExportDocument.h"
#include "TALVORN/statistics/core/StatisticsReducer.h"

#include <QString>
#include <optional>

namespace talvorn {

// The current reading in a long format, one row per measurement: time, category, item, metric, value,
// unit and status. A single value that is missing still gets its row, marked "unavailable"; a list adds
// one block of rows per entry.
namespace SystemSnapshotExport {

QString csvText(const StatisticsSnapshot& snapshot);
// "%.3f" with a point whatever the locale; the empty text for a number that is not finite.
std::optional<QString> formatNumber(std::optional<double> value);

} // namespace SystemSnapshotExport

} // namespace talvorn
