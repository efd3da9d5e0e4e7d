/*
 * Turns a bin's optional source into a label and a key, prefixed so a source named "system" stays
 * distinct.
 */
#include "TALVORN/statistics/archive/StatisticsArchiveChartBin.h"

namespace talvorn {

QString StatisticsArchiveChartBin::sourceKey() const {
    return source ? QStringLiteral("source:") + *source : QStringLiteral("system");
}

QString StatisticsArchiveChartBin::sourceLabel() const {
    return source.value_or(QStringLiteral("System"));
}

} // namespace talvorn
