/*
 * Shows recent battery readings as one of two charts, with a sentence that sums them up. The
 * static functions turn readings into points and text without touching the widget. New readings
 * and a change of view both end in refresh, which rewrites the sentence, shows one chart and hides
 * the other. The readings and the view flag are the only state behind what is shown, so the two
 * charts can be refilled from them at any time.
 */
#include "TALVORN/statistics/valueitems/BatteryRecentChart.h"

#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSegmentedControl.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3AreaChart.h"
#include "TALVORN/statistics/valueitems/BatteryDetails.h"
#include "TALVORN/statistics/valueitems/MetricViews.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

QList<V3AreaChart::Sample> samplesOf(const QList<QPair<QDateTime, double>>& points) {
    QList<V3AreaChart::Sample> result;
    result.reserve(points.size());
    for (const auto& [time, value] : points)
        result.append({time, value});
    return result;
}

} // namespace

QList<QPair<QDateTime, double>> BatteryRecentChart::chargePoints(const QList<BatterySnapshot>& recent) {
    QList<QPair<QDateTime, double>> points;
    for (const BatterySnapshot& reading : recent) {
        // A reading without a percentage is left out, not plotted as zero, so the result can be
        // shorter than the input.
        if (reading.percentage)
            points.append({reading.capturedAt, double(*reading.percentage)});
    }
    return points;
}

QList<QPair<QDateTime, double>> BatteryRecentChart::powerPoints(const QList<BatterySnapshot>& recent) {
    QList<QPair<QDateTime, double>> points;
    for (const BatterySnapshot& reading : recent) {
        // Power needs both figures from the same reading. The absolute value makes charging and
        // draining plot upwards alike; the direction is told only by flowSummary.
        if (reading.voltageMillivolts && reading.currentMilliamps)
            points.append({reading.capturedAt,
                           std::abs(double(*reading.voltageMillivolts) * double(*reading.currentMilliamps) / 1'000'000)});
    }
    return points;
}

QString BatteryRecentChart::flowSummary(const QList<BatterySnapshot>& recent, bool showsPower) {
    if (!showsPower) {
        const QList<QPair<QDateTime, double>> points = chargePoints(recent);
        if (points.isEmpty())
            return {};
        // The search needs at least one point, which the empty check above ensures. Steady means
        // that every point is equal, not merely the first and the last.
        const auto [lowest, highest] = std::minmax_element(points.cbegin(), points.cend(),
                                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        // The text compares the oldest and newest points, so it relies on the list being in time
        // order: 80, 72, 65 gives "Down from 80 % to 65 %".
        const qint64 first = qint64(points.front().second);
        const qint64 last = qint64(points.back().second);
        if (lowest->second == highest->second)
            return QStringLiteral("Steady at %1 %").arg(first);
        return QStringLiteral("%1 from %2 % to %3 %")
            .arg(last >= first ? QStringLiteral("Up") : QStringLiteral("Down"))
            .arg(first)
            .arg(last);
    }
    // The peak is the reading with the greatest size, stored with its sign so the wording can
    // follow its direction. Readings of 5, -20 and 12 W leave -20, which gives "The computer drew
    // up to 20.0 W from it". On a tie the earlier one stays.
    std::optional<double> peak;
    for (const BatterySnapshot& reading : recent) {
        if (!reading.voltageMillivolts || !reading.currentMilliamps)
            continue;
        const double watts = double(*reading.voltageMillivolts) * double(*reading.currentMilliamps) / 1'000'000;
        if (!peak || std::abs(watts) > std::abs(*peak))
            peak = watts;
    }
    // No usable reading and a peak under 0.1 W share this text, so an empty list still gives a
    // sentence here, unlike the charge view.
    if (!peak || std::abs(*peak) < 0.1)
        return QStringLiteral("The battery was resting");
    const QString amount = BatteryDetails::formatWatts(std::abs(*peak), false);
    if (*peak > 0)
        return QStringLiteral("Charging at up to ") + amount;
    return QStringLiteral("The computer drew up to ") + amount + QStringLiteral(" from it");
}

BatteryRecentChart::BatteryRecentChart(QList<BatterySnapshot> recent, qreal height, QWidget* parent)
    : QWidget(parent), m_recent(std::move(recent)) {
    setObjectName(QStringLiteral("batteryRecentChart"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* header = new QWidget;
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(new KitText(QStringLiteral("Last hour"), KitFont::make(12, QFont::DemiBold), KitSystemColors::label()));
    m_summary = new KitText(QString(), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel());
    m_summary->setMaxLines(1);
    texts->addWidget(m_summary);
    headerRow->addLayout(texts, 1);
    m_picker = new KitSegmentedControl({QStringLiteral("Charge"), QStringLiteral("Power")});
    m_picker->setAccessibleName(QStringLiteral("Show"));
    // Index 0 is the charge and 1 the power; setShowsPower relies on the same order when it sets
    // the picker.
    connect(m_picker, &KitSegmentedControl::currentIndexChanged, this, [this](int index) { setShowsPower(index == 1); });
    headerRow->addWidget(m_picker, 0, Qt::AlignTop);
    layout->addWidget(header);
    static const AdaptiveColor chargeTint{QColor(0xD4, 0x6F, 0x00), QColor(0xFF, 0x9F, 0x0A), QColor(0xB4, 0x5E, 0x00),
                                          QColor(0xFF, 0x9F, 0x0A)};
    m_charge = new V3AreaChart({}, chargeTint, 100, height, QStringLiteral("Charge percent"), QStringLiteral(" %"), {}, true,
                               std::nullopt);
    m_power = new V3AreaChart({}, KitSystemColors::green(), std::nullopt, height, QStringLiteral("Battery watts"),
                              QStringLiteral(" W"), {}, true, std::nullopt);
    layout->addWidget(m_charge);
    layout->addWidget(m_power);
    // Has to come last, since it uses the summary and both charts, which start without values.
    refresh();
}

// The chosen view is kept; only the readings are replaced.
void BatteryRecentChart::setRecent(QList<BatterySnapshot> recent) {
    m_recent = std::move(recent);
    refresh();
}

void BatteryRecentChart::setShowsPower(bool showsPower) {
    // Also ends the loop with the picker: setting its index below can call back into this method
    // through the connection. The flag is already changed by then, so the nested call returns at
    // once.
    if (showsPower == m_showsPower)
        return;
    m_showsPower = showsPower;
    m_picker->setCurrentIndex(showsPower ? 1 : 0);
    refresh();
}

QString BatteryRecentChart::summary() const {
    return m_summary->text();
}

void BatteryRecentChart::refresh() {
    m_summary->setText(flowSummary(m_recent, m_showsPower));
    m_charge->setVisible(!m_showsPower);
    m_power->setVisible(m_showsPower);
    // Only the visible chart is filled. The hidden one may hold older values until the view
    // changes, and that change comes through here and fills it.
    if (m_showsPower)
        m_power->setValues(samplesOf(powerPoints(m_recent)));
    else
        m_charge->setValues(samplesOf(chargePoints(m_recent)));
}

} // namespace talvorn
