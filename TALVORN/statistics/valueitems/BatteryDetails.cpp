/*
 * Turns one battery reading, plus optional flow figures and a temperature, into labelled text rows
 * and lays them out as widgets. The static row builders do the deciding: each tests the optional
 * fields it needs and leaves out a row whose figure is absent. The constructor then wraps their
 * lists either in one column of lines or in four cards. Row order matters, because the compact
 * list is cut from the other lists by position. The widget keeps none of its input, so a new
 * reading needs a new widget.
 */
#include "TALVORN/statistics/valueitems/BatteryDetails.h"

#include "TALVORN/kit/EqualGrid.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Card.h"
#include "TALVORN/statistics/core/StatisticsController.h"
#include "TALVORN/statistics/valueitems/MetricViews.h"
#include "platform/appearance/Appearance.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

// Whole hours keep their zero minutes: 59 gives "59 min", 60 gives "1 h 0 min" and 135 gives "2 h
// 15 min".
QString minutesText(int m) {
    if (m < 60)
        return QStringLiteral("%1 min").arg(m);
    return QStringLiteral("%1 h %2 min").arg(m / 60).arg(m % 60);
}

// The widget is returned without a parent, so the caller must put it in a layout, which then takes
// ownership. An empty list gives an empty widget.
QWidget* linesOf(const QList<BatteryDetails::Row>& rows, int spacing) {
    auto* lines = new QWidget;
    auto* layout = new QVBoxLayout(lines);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (const BatteryDetails::Row& row : rows)
        layout->addWidget(new MetricLine(row.label, row.value, row.symbol, std::nullopt));
    return lines;
}

// The owner is only asked for its appearance and pixel ratio. It doesn't become the card's parent;
// adding the card to the grid is left to the caller.
V3Card* sourceCard(const QString& symbol, const QString& title, const QString& subtitle,
                   const QList<BatteryDetails::Row>& rows, const QWidget* owner) {
    auto* card = new V3Card(16);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(8);
    auto* tile = new QLabel;
    tile->setFixedSize(26, 26);
    tile->setAlignment(Qt::AlignCenter);
    // The pixmap and the style sheet both need a concrete colour, so the accent is resolved once
    // here and stays fixed for the life of the card.
    const QColor accent = metricAccent().resolve(KitEnvironment::appearance(owner));
    // The tile isn't in a window yet, so the owner's pixel ratio is used to draw the symbol
    // sharply.
    tile->setPixmap(KitSymbols::pixmap(symbol, 12, accent, owner->devicePixelRatioF()));
    // The tint is the accent at alpha 33 of 255, about 13 %.
    tile->setStyleSheet(QStringLiteral("background: rgba(%1, %2, %3, 33); border-radius: 8px;")
                            .arg(accent.red())
                            .arg(accent.green())
                            .arg(accent.blue()));
    headerRow->addWidget(tile);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new KitText(title, KitFont::make(14, QFont::DemiBold), KitSystemColors::label()));
    texts->addWidget(new KitText(subtitle, KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()));
    headerRow->addLayout(texts, 1);
    card->addContent(header);
    // Battery and derived rows can be empty when a reading has few figures; the card then shows
    // its header alone.
    if (!rows.isEmpty()) {
        QWidget* lines = linesOf(rows, 5);
        lines->layout()->setContentsMargins(0, 4, 0, 0);
        card->addContent(lines);
    }
    return card;
}

} // namespace

QString BatteryDetails::formatWatts(double watts, bool estimated) {
    // One decimal below 100 W, none from there on: 8.44 gives "8.4 W" and 140.2 gives "140 W",
    // with the decimal sign of the locale. The sign of the number is kept, so callers that show a
    // direction in words pass the absolute value.
    return (estimated ? QStringLiteral("≈ ") : QString()) + QLocale().toString(watts, 'f', watts < 100 ? 1 : 0) +
           QStringLiteral(" W");
}

QList<BatteryDetails::Row> BatteryDetails::stateRows(const BatterySnapshot& s) {
    // This row must stay first and unconditional, because compactRows removes the first row
    // without looking at it.
    QList<Row> rows{{QStringLiteral("State"), s.statusText(), QStringLiteral("info.circle")}};
    if (s.percentage)
        rows.append({QStringLiteral("Charge"), QStringLiteral("%1 %").arg(*s.percentage), QStringLiteral("battery.75")});
    // Only a charging state that is definitely true makes this the time to full; any other state
    // reads as time left.
    if (s.minutesRemaining)
        rows.append({s.isCharging == true ? QStringLiteral("Time to full") : QStringLiteral("Time left"),
                     minutesText(*s.minutesRemaining), QStringLiteral("clock")});
    if (s.health)
        rows.append({QStringLiteral("Condition"), *s.health, QStringLiteral("heart.text.square")});
    // Added in every case, with three outcomes: unknown, external power or battery. The presence
    // test has to come before the value is read.
    rows.append({QStringLiteral("Power source"),
                 !s.isExternalPower ? QStringLiteral("Power source unavailable")
                                    : (*s.isExternalPower ? QStringLiteral("External power") : QStringLiteral("Battery")),
                 QStringLiteral("powerplug")});
    if (s.adapterRatedWatts)
        rows.append({QStringLiteral("Adapter"), QStringLiteral("%1 W").arg(*s.adapterRatedWatts), QStringLiteral("bolt.fill")});
    return rows;
}

// The order decides what the compact form shows, since it takes the first four rows present. With
// every figure known these are the three capacities and the cycles; if one is missing, the voltage
// moves up.
QList<BatteryDetails::Row> BatteryDetails::batteryRows(const BatterySnapshot& s) {
    QList<Row> rows;
    if (s.designCapacity)
        rows.append({QStringLiteral("Design capacity"), QStringLiteral("%1 mAh").arg(*s.designCapacity), QStringLiteral("battery.100")});
    if (s.fullChargeCapacity)
        rows.append({QStringLiteral("Full charge"), QStringLiteral("%1 mAh").arg(*s.fullChargeCapacity),
                     QStringLiteral("battery.100.bolt")});
    if (s.remainingCapacity)
        rows.append({QStringLiteral("Charge now"), QStringLiteral("%1 mAh").arg(*s.remainingCapacity), QStringLiteral("battery.50")});
    if (s.cycles)
        rows.append({QStringLiteral("Charge cycles"), QString::number(*s.cycles), QStringLiteral("arrow.triangle.2.circlepath")});
    // Millivolts become volts with two decimals: 12600 gives "12.60 V".
    if (s.voltageMillivolts)
        rows.append({QStringLiteral("Voltage"), QLocale().toString(*s.voltageMillivolts / 1000.0, 'f', 2) + QStringLiteral(" V"),
                     QStringLiteral("bolt")});
    if (s.currentMilliamps)
        rows.append({QStringLiteral("Current"), QStringLiteral("%1 mA").arg(*s.currentMilliamps), QStringLiteral("arrow.left.and.right")});
    if (s.temperatureCelsius)
        rows.append({QStringLiteral("Temperature"), QStringLiteral("%1 °C").arg(*s.temperatureCelsius),
                     QStringLiteral("thermometer.medium")});
    return rows;
}

QList<BatteryDetails::Row> BatteryDetails::derivedRows(const BatterySnapshot& s, const Flow& flow) {
    QList<Row> rows;
    // The lower bound on the design capacity keeps the division away from zero. A full charge of
    // 4500 against a design of 5000 gives "90 % of new"; the result isn't capped, so a battery
    // above its design capacity shows more than 100 %.
    if (s.designCapacity && *s.designCapacity >= 1 && s.fullChargeCapacity)
        rows.append({QStringLiteral("Health"),
                     QStringLiteral("%1 % of new").arg(qint64(std::round(double(*s.fullChargeCapacity) / *s.designCapacity * 100))),
                     QStringLiteral("heart")});
    if (s.voltageMillivolts && s.currentMilliamps) {
        // Millivolts times milliamps are microwatts, hence the division by a million. Both factors
        // are converted first so the product can't overflow an integer. The sign carries the
        // direction: 12000 mV at -1500 mA is -18, shown as "18.0 W out".
        const double w = double(*s.voltageMillivolts) * double(*s.currentMilliamps) / 1'000'000;
        rows.append({QStringLiteral("Battery power"),
                     w == 0 ? QStringLiteral("Resting")
                            : formatWatts(std::abs(w), false) + (w > 0 ? QStringLiteral(" in") : QStringLiteral(" out")),
                     QStringLiteral("bolt.horizontal")});
    }
    if (s.remainingCapacity && s.fullChargeCapacity && *s.fullChargeCapacity > 0) {
        const double c = double(*s.remainingCapacity) / *s.fullChargeCapacity * 100;
        // A share outside 0 to 100 is dropped rather than clamped: 3000 of 4000 gives "75.0 %",
        // while 5100 of 5000 gives no row.
        if (c >= 0 && c <= 100)
            rows.append({QStringLiteral("Charge from capacity"), QLocale().toString(c, 'f', 1) + QStringLiteral(" %"),
                         QStringLiteral("percent")});
    }
    // The flag splits this figure with sensorRows, which takes it when it was measured. The two
    // tests must stay opposites, or the line would appear in both cards or in neither.
    if (flow && flow->systemIsCalculated && flow->system)
        rows.append({QStringLiteral("Computer uses"), formatWatts(*flow->system, true), QStringLiteral("laptopcomputer")});
    return rows;
}

QList<BatteryDetails::Row> BatteryDetails::sensorRows(const BatterySnapshot& s, std::optional<double> temperature,
                                                      const Flow& flow) {
    QList<Row> rows;
    // A temperature from the reading itself is already listed by batteryRows. The argument may
    // hold that same value, as batteryTemperature prefers it, so it is shown only when the reading
    // has none.
    if (!s.temperatureCelsius && temperature)
        rows.append({QStringLiteral("Battery temperature"), QLocale().toString(*temperature, 'f', 1) + QStringLiteral(" °C"),
                     QStringLiteral("thermometer.medium")});
    if (flow) {
        if (flow->adapter && !flow->adapterIsCalculated)
            rows.append({QStringLiteral("Adapter input"), formatWatts(*flow->adapter, false), QStringLiteral("powerplug.fill")});
        if (flow->system && !flow->systemIsCalculated)
            rows.append({QStringLiteral("Computer uses"), formatWatts(*flow->system, false), QStringLiteral("laptopcomputer")});
        for (const BatteryFlowFigures::Part& part : flow->parts)
            rows.append({part.name, formatWatts(part.watts, false), QStringLiteral("cpu")});
    }
    // Keeps the card from being empty. This also happens with flow figures present, if they are
    // all calculated and there are no parts.
    if (rows.isEmpty())
        rows.append({QStringLiteral("Sensors"), QStringLiteral("Turn on System sampling"), QStringLiteral("sensor")});
    return rows;
}

// Joins shortened versions of the three lists. The cuts count rows that are present, not fixed
// figures, and a shorter list is simply taken whole.
QList<BatteryDetails::Row> BatteryDetails::compactRows(const BatterySnapshot& sample, const Flow& flow) {
    QList<Row> rows = stateRows(sample);
    rows.removeFirst();
    rows += batteryRows(sample).mid(0, 4);
    rows += derivedRows(sample, flow).mid(0, 2);
    return rows;
}

std::optional<double> BatteryDetails::batteryTemperature(const std::optional<BatterySnapshot>& sample,
                                                         const StatisticsController* statistics) {
    if (sample && sample->temperatureCelsius)
        return double(*sample->temperatureCelsius);
    // Tested from left to right, so each pointer or optional is known to hold something before the
    // next step reads through it.
    if (!statistics || !statistics->snapshot() || !statistics->snapshot()->hardware)
        return std::nullopt;
    double sum = 0;
    int count = 0;
    for (const platform::SensorReading& reading : statistics->snapshot()->hardware->sensors.values) {
        // One value that isn't finite would spoil the whole sum, so it is skipped along with other
        // units and other sensors. Readings of 30, 32 and NaN give a mean of 31.
        if (reading.unit == platform::SensorUnit::celsius && reading.id.startsWith(QStringLiteral("TB")) &&
            std::isfinite(reading.value)) {
            sum += reading.value;
            ++count;
        }
    }
    // Without a matching sensor there is no mean; returning here also avoids dividing by zero.
    if (count == 0)
        return std::nullopt;
    return sum / count;
}

BatteryDetails::BatteryDetails(const BatterySnapshot& sample, std::optional<double> temperature, const Flow& flow,
                               bool compact, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("batteryDetails"));
    // The compact form makes no use of the temperature argument, and returns before the grid is
    // made.
    if (compact) {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(linesOf(compactRows(sample, flow), 6));
        return;
    }
    auto* grid = new EqualGrid(280, 12, 2, this);
    grid->addWidget(sourceCard(QStringLiteral("macwindow"), QStringLiteral("What the system says"),
                               QStringLiteral("The system's own summary"), stateRows(sample), this));
    grid->addWidget(sourceCard(QStringLiteral("battery.100"), QStringLiteral("From the battery"),
                               QStringLiteral("Reported by the battery's controller"), batteryRows(sample), this));
    grid->addWidget(sourceCard(QStringLiteral("function"), QStringLiteral("Worked out by TALVORN"),
                               QStringLiteral("Calculated from the numbers above"), derivedRows(sample, flow), this));
    grid->addWidget(sourceCard(QStringLiteral("sensor"), QStringLiteral("Measured by sensors"),
                               QStringLiteral("The computer's own power and heat sensors"), sensorRows(sample, temperature, flow),
                               this));
}

} // namespace talvorn
