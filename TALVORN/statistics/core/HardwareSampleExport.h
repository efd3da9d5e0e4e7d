#pragma once

#include "TALVORN/statistics/core/StatisticsReducer.h"

#include <QList>
#include <QString>

namespace talvorn::HardwareSample {

static constexpr qsizetype maximumExportPoints = 901;

// The hardware readings of the recent statistics history (oldest first) as CSV text: the header
// "timestamp_utc,source,metric,value,unit,status", then one CRLF-ended row per graphics processor
// metric, sensor and fan reading. A reading that many points repeat is written once. Text fields are
// quoted, and one that a spreadsheet would take for a formula gets an apostrophe first. Pure.
QString exportRows(const QList<StatisticsHistoryPoint>& history);

} // namespace talvorn::HardwareSample
