#pragma once

#include "TALVORN/power/battery/BatteryHistoryPoint.h"

#include <QByteArray>
#include <QList>

namespace talvorn {

struct BatteryExportError {
    QString message;
};

// The bytes of a battery export: CSV (17 columns, CRLF line ends, C-locale numbers, text cells quoted
// and guarded against being read as formulas) or JSON (the history file record with sorted keys,
// pretty printed, dates as ISO 8601 UTC text).
std::expected<QByteArray, BatteryExportError> batteryExportData(const QList<BatteryHistoryPoint>& points, bool json);

// One CSV text cell: an apostrophe before a leading "=", "+", "-", "@", tab or CR, quotes doubled,
// the whole enclosed in quotes.
QString batteryExportTextCell(const QString& text);

} // namespace talvorn
