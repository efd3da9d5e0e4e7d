#include "TALVORN/devices/displays/DisplayModeRecord.h"
#include "TALVORN/kit/TrimmedNumber.h"

#include <QLocale>
#include <cmath>

namespace talvorn {

namespace {

// The shortest text that reads back as the same double, with at least one fraction digit.
QString shortestWithFraction(double value) {
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// 0 to 2 fraction digits.
QString factor(double value) { return trimmedNumber(value, 2); }

} // namespace

QString DisplayModeRecord::id() const {
    // Joined piece by piece: a read builds one per mode, and arg() scans the whole pattern each time.
    const QChar colon(u':');
    return QString::number(modeID) + colon + QString::number(width) + colon + QString::number(height) + colon +
           QString::number(pixelWidth) + colon + QString::number(pixelHeight) + colon +
           shortestWithFraction(refreshRate.value_or(0.0)) + colon + QString::number(ioFlags);
}

QString DisplayModeRecord::scaleLabel() const {
    if (width <= 0 || height <= 0)
        return QStringLiteral("Not Reported");
    const double horizontal = double(pixelWidth) / double(width);
    const double vertical = double(pixelHeight) / double(height);
    if (std::abs(horizontal - vertical) < 0.001)
        return factor(horizontal) + QStringLiteral("×");
    return factor(horizontal) + QStringLiteral("× / ") + factor(vertical) + QStringLiteral("×");
}

QString DisplayModeRecord::refreshLabel(double hertz) {
    return factor(hertz) + QStringLiteral(" Hz");
}

std::optional<double> DisplayModeRecord::usableRate(std::optional<double> hertz) {
    if (!hertz || !std::isfinite(*hertz) || *hertz <= 0 || *hertz > 10000)
        return std::nullopt;
    return hertz;
}

} // namespace talvorn
