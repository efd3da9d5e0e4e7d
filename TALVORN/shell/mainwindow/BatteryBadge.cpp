#include "TALVORN/shell/mainwindow/BatteryBadge.h"

#include "TALVORN/power/battery/BatteryController.h"
#include "TALVORN/shell/mainwindow/BadgeText.h"
#include "shared/BatterySnapshot.h"

#include <QHBoxLayout>

namespace talvorn {

BatteryBadge::BatteryBadge(BatteryController& battery, QWidget* parent)
    : QWidget(parent)
    , m_battery(&battery)
    , m_text(new BadgeText(QString())) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_text);
    connect(&battery, &BatteryController::snapshotChanged, this, &BatteryBadge::refresh);
    connect(&battery, &BatteryController::enabledChanged, this, &BatteryBadge::refresh);
    refresh();
}

std::optional<QString> BatteryBadge::text(const BatteryController& battery) {
    if (!battery.isEnabled() || !battery.snapshot() || !battery.snapshot()->percentage)
        return std::nullopt;
    // Plain decimal, never the locale's digits or grouping.
    return QString::number(*battery.snapshot()->percentage) + QLatin1Char('%');
}

QString BatteryBadge::text() const {
    return m_text->text();
}

void BatteryBadge::refresh() {
    const std::optional<QString> shown = m_battery ? text(*m_battery) : std::nullopt;
    if (!shown) {
        m_text->setText(QString());
        hide();
        return;
    }
    m_text->setText(*shown);
    // Not yet placed in its row, it shows with the row; showing it now would open a window of its own.
    if (parentWidget())
        show();
}

} // namespace talvorn
