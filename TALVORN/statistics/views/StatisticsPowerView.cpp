/*
 * Fills a card with the power source and battery readings of one snapshot, converting them to
 * display units as the rows are added. setValue() has three outcomes: a single message without a
 * snapshot, the source and a note when there is known to be no battery, and otherwise the battery
 * rows. Some readings drop their row when they are absent, others keep it and say so. Because the
 * set of rows follows the data, a reading that appears or disappears makes the rows widget rebuild
 * instead of updating in place.
 */
#include "TALVORN/statistics/views/StatisticsPowerView.h"

#include "TALVORN/statistics/views/StatisticsCard.h"
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "TALVORN/statistics/views/StatisticsRows.h"
#include "platform/sensors/HardwareSnapshot.h"

#include <QVBoxLayout>

namespace talvorn {

StatisticsPowerView::StatisticsPowerView(QWidget* parent)
    : QWidget(parent)
    , m_rows(new StatisticsRows(12)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(statisticsCard(QStringLiteral("Power"), m_rows, QStringLiteral("statisticsPower")));
}

void StatisticsPowerView::setValue(const std::optional<BatterySnapshot>& value, bool fahrenheit) {
    StatisticsRows::Builder rows;
    if (!value) {
        // Without a snapshot there is no capture time either, so this path returns before the
        // closing caption that shows it.
        rows.text(QStringLiteral("unavailable"), QStringLiteral("Power information is unavailable."));
        m_rows->show(rows.items);
        return;
    }
    const BatterySnapshot& battery = *value;
    // The optional is tested before it is dereferenced, which gives three cases: an unknown source
    // is reported as unavailable and not mistaken for battery power.
    rows.row(QStringLiteral("source"), QStringLiteral("Power source"),
             !battery.isExternalPower ? QStringLiteral("Power source unavailable")
             : *battery.isExternalPower ? QStringLiteral("External power")
                                        : QStringLiteral("Battery"));
    // Only a definite false counts as no battery. An empty optional does not equal false, so an
    // unknown presence still lists the battery rows.
    if (battery.isPresent == false) {
        rows.caption(QStringLiteral("noBattery"), QStringLiteral("No internal battery."));
    } else {
        const auto milliampHours = [](int value) { return QString::number(value) + QStringLiteral(" mAh"); };
        rows.row(QStringLiteral("charge"), QStringLiteral("Battery"),
                 battery.percentage ? QString::number(*battery.percentage) + QLatin1Char('%')
                                    : QStringLiteral("Unavailable"));
        rows.row(QStringLiteral("status"), QStringLiteral("Status"), battery.statusText());
        // The same minutes value is time to full while charging and time left while discharging,
        // so at most one of these two rows appears. The factor turns minutes into seconds: 90
        // becomes 5400.
        if (battery.minutesRemaining && battery.isCharging == true)
            rows.row(QStringLiteral("untilFull"), QStringLiteral("Until full \u00B7 estimate"),
                     StatisticsFormat::duration(*battery.minutesRemaining * 60.0, false));
        // An unknown charging state is accepted here, but external power must be known to be off.
        // On external power without charging, neither row is shown.
        if (battery.minutesRemaining && battery.isCharging != true && battery.isExternalPower == false)
            rows.row(QStringLiteral("remaining"), QStringLiteral("Time remaining \u00B7 estimate"),
                     StatisticsFormat::duration(*battery.minutesRemaining * 60.0, false));
        if (battery.health)
            rows.row(QStringLiteral("health"), QStringLiteral("Battery health"), *battery.health);
        if (battery.cycles)
            rows.row(QStringLiteral("cycles"), QStringLiteral("Charge cycles"), QString::number(*battery.cycles));
        // The design capacity is the divisor, so it must be present and above zero. The cast keeps
        // the fraction: 4500 of 5000 mAh is 0.9, which times 100 gives 90 %.
        if (battery.designCapacity && *battery.designCapacity > 0 && battery.fullChargeCapacity)
            rows.row(QStringLiteral("ratio"), QStringLiteral("Full-charge / design capacity \u00B7 estimate"),
                     StatisticsFormat::fixed(double(*battery.fullChargeCapacity) / *battery.designCapacity * 100, 1) +
                         QLatin1Char('%'));
        if (battery.fullChargeCapacity)
            rows.row(QStringLiteral("full"), QStringLiteral("Full-charge capacity"), milliampHours(*battery.fullChargeCapacity));
        if (battery.designCapacity)
            rows.row(QStringLiteral("design"), QStringLiteral("Design capacity"), milliampHours(*battery.designCapacity));
        if (battery.remainingCapacity)
            rows.row(QStringLiteral("remainingCapacity"), QStringLiteral("Remaining capacity"),
                     milliampHours(*battery.remainingCapacity));
        if (battery.adapterRatedWatts)
            rows.row(QStringLiteral("adapter"), QStringLiteral("Power adapter rating"),
                     QString::number(*battery.adapterRatedWatts) + QStringLiteral(" W"));
        // Milliamps times millivolts are microwatts, so dividing by 1e6 gives watts: -1500 mA at
        // 12000 mV is -18 W. The sign comes from the current, and the caption below explains it.
        if (battery.voltageMillivolts && battery.currentMilliamps)
            rows.row(QStringLiteral("power"), QStringLiteral("Battery electrical power \u00B7 estimate"),
                     StatisticsFormat::fixed(double(*battery.currentMilliamps) * *battery.voltageMillivolts / 1e6, 1) +
                         QStringLiteral(" W"));
        // The floating-point divisor keeps the decimals: 12600 mV is 12.6 V.
        if (battery.voltageMillivolts)
            rows.row(QStringLiteral("voltage"), QStringLiteral("Battery voltage"),
                     StatisticsFormat::fixed(*battery.voltageMillivolts / 1000.0, 2) + QStringLiteral(" V"));
        if (battery.currentMilliamps)
            rows.row(QStringLiteral("current"), QStringLiteral("Battery current"),
                     QString::number(*battery.currentMilliamps) + QStringLiteral(" mA"));
        // This row stays even without a reading: the formatter gets an empty optional, and the
        // extra caption below tells the reader why.
        rows.row(QStringLiteral("temperature"), QStringLiteral("Battery temperature"),
                 platform::formatTemperature(battery.temperatureCelsius
                                                 ? std::optional<double>(*battery.temperatureCelsius)
                                                 : std::nullopt,
                                             fahrenheit));
        if (!battery.temperatureCelsius)
            rows.caption(QStringLiteral("temperatureCaption"),
                         QStringLiteral("The battery temperature source is unavailable. Other temperature zones are "
                                        "separate measurements."));
        rows.caption(QStringLiteral("powerCaption"),
                     QStringLiteral("Electrical power is voltage \u00D7 current at the battery: positive means charging, "
                                    "negative means discharging. Adapter rating is not current draw. Battery health "
                                    "and time remaining are estimates."));
    }
    // Added with or without a battery, since the power source was measured at that time too.
    rows.caption(QStringLiteral("measured"), StatisticsFormat::measured(battery.capturedAt));
    m_rows->show(rows.items);
}

} // namespace talvorn
