#include "TALVORN/statistics/archive/ExportFormatting.h"

#include <QLocale>
#include <cmath>

namespace talvorn {

QString formatExportNumber(std::optional<double> value) {
    if (!value || !std::isfinite(*value))
        return QString();
    // The C locale groups nothing and keeps the sign of a tiny negative value, as "%.3f" does.
    return QLocale::c().toString(*value, 'f', 3);
}

QString formatPercent(std::optional<double> fraction) {
    if (!fraction || !std::isfinite(*fraction))
        return QStringLiteral("—");
    return QLocale().toString(*fraction * 100.0, 'f', 0) + QLocale().percent();
}

} // namespace talvorn
