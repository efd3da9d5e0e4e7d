#pragma once

#include "TALVORN/statistics/archive/StatisticsArchivePoint.h"

#include <QList>
#include <QString>

namespace talvorn {

// The archive as comma-separated text: a header, then one line per point and known metric (metrics in
// key order, points in the order given), every line ended by CR LF, numbers in the C locale.
QString archiveCSVText(const QList<StatisticsArchivePoint>& points);

} // namespace talvorn
