/*
 * Turns optional readings into display text and keeps no state, so the same input gives the same
 * text under the same locale. A missing value becomes a dash or a sentence of its own rather than
 * a zero. overviewLine() formats its shares through percent(), which follows the default locale.
 */
#include "TALVORN/power/pages/PowerPageText.h"

#include "shared/BatterySnapshot.h"

#include <QLocale>
#include <QStringList>
#include <cmath>

namespace talvorn {

QString PowerPageText::timeLeft(const BatterySnapshot& snapshot, std::optional<int> verifiedLimit) {
    if (!snapshot.minutesRemaining) {
        // An unknown power source is treated like running on battery.
        if (snapshot.isExternalPower != true)
            return QStringLiteral("Time left isn't known yet.");
        // One point below the limit still counts as held: with a limit of 80, a charge of 79 reads
        // as held and 78 does not. A limit of 100 holds nothing back, hence the 99.
        if (verifiedLimit && *verifiedLimit <= 99 && snapshot.percentage && *snapshot.percentage >= *verifiedLimit - 1)
            return QStringLiteral("Held at %1 % by your charge limit.").arg(*verifiedLimit);
        return snapshot.isCharging == true ? QStringLiteral("Charging. No time estimate yet.")
                                           : QStringLiteral("On power. No time estimate yet.");
    }
    // 59 gives "59 min", 60 gives "1 h 0 min" and 125 gives "2 h 5 min".
    const int minutes = *snapshot.minutesRemaining;
    const QString time = minutes < 60 ? QStringLiteral("%1 min").arg(minutes)
                                      : QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
    return snapshot.isCharging == true ? QStringLiteral("About ") + time + QStringLiteral(" until full.")
                                       : QStringLiteral("About ") + time + QStringLiteral(" left.");
}

QString PowerPageText::temperature(std::optional<double> celsius) {
    if (!celsius || !std::isfinite(*celsius))
        return QStringLiteral("\u2014");
    // Plus zero: a reading just below zero that rounds to nothing shows no minus sign.
    const double tenths = std::round(*celsius * 10) + 0.0;
    // Tested after rounding, so 30.04 becomes 300 tenths and shows "30", while 30.06 becomes 301
    // and shows "30.1".
    const bool whole = std::fmod(tenths, 10) == 0;
    return QLocale().toString(tenths / 10, 'f', whole ? 0 : 1) + QStringLiteral(" \u00B0C");
}

QString PowerPageText::health(const BatterySnapshot& snapshot) {
    // A design capacity below 1 can't serve as a divisor. The result isn't capped: 5100 of 5000
    // gives "102%".
    if (snapshot.designCapacity && *snapshot.designCapacity >= 1 && snapshot.fullChargeCapacity)
        return QStringLiteral("%1%").arg(
            std::lround(double(*snapshot.fullChargeCapacity) / double(*snapshot.designCapacity) * 100));
    return snapshot.health.value_or(QStringLiteral("\u2014"));
}

QString PowerPageText::percent(std::optional<double> fraction) {
    if (!fraction || !std::isfinite(*fraction))
        return QStringLiteral("\u2014");
    return QLocale().toString(*fraction * 100, 'f', 0) + QLatin1Char('%');
}

QString PowerPageText::loadSummary(std::optional<double> load, const std::optional<QString>& busiestProcess) {
    if (!load)
        return QStringLiteral("Measuring\u2026");
    // A known process name wins over the level sentences from 0.3 up. Without one, 0.5 gives
    // "Working" and 0.7 "Under heavy load".
    if (busiestProcess && *load >= 0.3)
        return *busiestProcess + QStringLiteral(" is using the most CPU");
    if (*load < 0.3)
        return QStringLiteral("Mostly idle");
    if (*load < 0.7)
        return QStringLiteral("Working");
    return QStringLiteral("Under heavy load");
}

QString PowerPageText::overviewLine(std::optional<double> load, std::optional<double> memory,
                                    std::optional<Thermal> thermal) {
    QStringList parts{QStringLiteral("CPU ") + percent(load), QStringLiteral("Memory ") + percent(memory)};
    if (thermal && *thermal != Thermal::nominal) {
        const char* level = *thermal == Thermal::fair ? "Fair" : *thermal == Thermal::serious ? "Serious" : "Critical";
        parts.append(QStringLiteral("Heat ") + QLatin1String(level));
    }
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace talvorn
