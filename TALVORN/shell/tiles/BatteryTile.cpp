#include "TALVORN/shell/tiles/BatteryTile.h"

#include "TALVORN/kit/DSCategory.h"
#include "TALVORN/kit/DSIconBadge.h"
#include "TALVORN/kit/DSStat.h"
#include "TALVORN/power/battery/BatteryController.h"

#include <QHBoxLayout>

namespace talvorn {

BatteryTile::BatteryTile(BatteryController* battery, QWidget* parent)
    : QAbstractButton(parent), m_battery(battery), m_row(new QHBoxLayout(this)) {
    m_row->setContentsMargins(0, 0, 0, 0);
    setToolTip(QStringLiteral("Open Battery"));
    setFocusPolicy(Qt::TabFocus);
    // A button is as high as its size hint, which holds a one-line caption: its caption wraps in the
    // panel's half-width tile ("Battery · Waiting for a reading"), and its second line was cut away.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    if (battery) {
        connect(battery, &BatteryController::snapshotChanged, this, &BatteryTile::refresh);
        connect(battery, &BatteryController::enabledChanged, this, &BatteryTile::refresh);
        connect(battery, &BatteryController::monitoringStateChanged, this, &BatteryTile::refresh);
    }
    refresh();
}

QString BatteryTile::symbol(const std::optional<BatterySnapshot>& snapshot) {
    if (!snapshot || !snapshot->percentage)
        return QStringLiteral("battery.100");
    const int percent = *snapshot->percentage;
    if (percent <= 12)
        return QStringLiteral("battery.0percent");
    if (percent <= 37)
        return QStringLiteral("battery.25percent");
    if (percent <= 62)
        return QStringLiteral("battery.50percent");
    if (percent <= 87)
        return QStringLiteral("battery.75percent");
    return QStringLiteral("battery.100percent");
}

QString BatteryTile::spokenCharge(const std::optional<BatterySnapshot>& snapshot) {
    if (!snapshot || !snapshot->percentage)
        return QStringLiteral("unavailable");
    return QString::number(*snapshot->percentage) + QStringLiteral(" percent");
}

BatteryTile::Figure BatteryTile::figure(const Reading& reading) {
    // The caption names the tile: a charge and its state alone do not say which tile this is.
    const QString name = QStringLiteral("Battery · ");
    if (reading.enabled && reading.snapshot && reading.snapshot->percentage)
        return {QString::number(*reading.snapshot->percentage), QStringLiteral("%"),
                name + reading.snapshot->statusText()};
    if (!reading.enabled)
        return {QStringLiteral("—"), std::nullopt, name + QStringLiteral("Turned off")};
    // The absent states are the battery controller's, the same the Battery page and Home read: a
    // computer without a battery never waits for a reading.
    switch (reading.snapshot ? BatteryController::readingState(reading.snapshot) : reading.state) {
    case MonitoringState::noBattery:
        return {QStringLiteral("—"), std::nullopt, name + QStringLiteral("No internal battery")};
    case MonitoringState::unavailable:
        return {QStringLiteral("—"), std::nullopt, name + QStringLiteral("Data unavailable")};
    default:
        return {QStringLiteral("—"), std::nullopt, name + QStringLiteral("Waiting for a reading")};
    }
}

void BatteryTile::refresh() {
    Reading reading;
    if (m_battery) {
        reading.enabled = m_battery->isEnabled();
        reading.snapshot = m_battery->snapshot();
        reading.state = m_battery->monitoringState();
    }
    showReading(reading);
}

void BatteryTile::showReading(const Reading& reading) {
    m_figure = figure(reading);
    m_symbol = symbol(reading.snapshot);
    // The old snapshot still speaks while monitoring is off: the label follows the reading itself.
    setAccessibleName(QStringLiteral("Battery, ") + spokenCharge(reading.snapshot));
    delete m_content;
    m_content = new QWidget;
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new DSIconBadge(m_symbol, DSCategory::power, false, 28), 0, Qt::AlignVCenter);
    row->addWidget(new DSStat(m_figure.value, m_figure.unit, m_figure.caption, true), 0, Qt::AlignVCenter);
    row->addStretch(1);
    m_content->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_row->addWidget(m_content);
}

} // namespace talvorn
