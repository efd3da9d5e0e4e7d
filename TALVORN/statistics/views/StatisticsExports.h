#pragma once

#include "TALVORN/statistics/core/StatisticsReducer.h"

#include <QString>
#include <optional>

namespace talvorn {

// The text of one statistics export, saved as its UTF-8 bytes.
struct StatisticsExportDocument {
    QString text;

    // The recent history, one line per point: time, processor and memory in percent, the chosen
    // interface's rates, its name and the two segment numbers.
    static QString csvText(const QList<StatisticsHistoryPoint>& history);
};

// The current reading in a long format, one row per measurement: time, category, item, metric, value,
// unit and status. A single value that is missing still gets its row, marked "unavailable"; a list adds
// one block of rows per entry.
namespace SystemSnapshotExport {

QString csvText(const StatisticsSnapshot& snapshot);
// "%.3f" with a point whatever the locale; the empty text for a number that is not finite.
std::optional<QString> formatNumber(std::optional<double> value);

} // namespace SystemSnapshotExport

} // namespace talvorn
