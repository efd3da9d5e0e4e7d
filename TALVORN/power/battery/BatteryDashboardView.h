#pragma once

#include "TALVORN/power/battery/BatteryPage.h"
#include "shared/BatterySnapshot.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace talvorn {

class BatteryChargingView;
class BatteryController;
class ChargeControlController;

// The battery module's page body: the overview (the status header and, while a reading is being
// monitored, the "Charge", "Power Flow" and "Health & Sources" cards) or one of the other battery
// pages. The overview keeps nothing of its own: every figure is computed from the controller's latest
// reading each time the controller publishes, and its only action is the header's refresh. Main thread.
class BatteryDashboardView final : public QWidget {
    Q_OBJECT
public:
    // `charging` is the application's charge control, which only the charging page uses; without it
    // that page stays empty.
    BatteryDashboardView(BatteryController& controller, BatteryPage page, ChargeControlController* charging = nullptr,
                         QWidget* parent = nullptr);

    BatteryPage page() const { return m_page; }
    // The page shown for history, alerts or charging; null for the overview.
    QWidget* pageView() const { return m_pageView; }

    static bool monitoringEnabled(const BatteryController& controller);

    // The overview's figures, as the cards show them.
    static QString chargeText(const BatterySnapshot& sample);
    static QString statusSymbol(const BatterySnapshot& sample);
    // None when the reading has no time estimate.
    static std::optional<QString> timeEstimateText(const BatterySnapshot& sample);
    static QString powerSourceText(const BatterySnapshot& sample);
    static QString batteryFlowText(const BatterySnapshot& sample);
    static QString batteryFlowDetail(const BatterySnapshot& sample);
    static QString adapterText(const BatterySnapshot& sample);
    static QString voltageText(const BatterySnapshot& sample);
    static QString currentText(const BatterySnapshot& sample);
    static QString capacityHealthText(const BatterySnapshot& sample);
    static QString cyclesText(const BatterySnapshot& sample);
    static QString temperatureText(const BatterySnapshot& sample);
    static QString capacityChargeText(const BatterySnapshot& sample);
    static QString capacityText(const std::optional<int>& milliampHours);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildOverview();
    void updateCharging();
    void clear();
    // The kit's card caps its height at its one-line size hint; each card gets the height its content
    // needs at the page's width.
    void fitCards();
    QWidget* chargeCard(const BatterySnapshot& sample);
    QWidget* energyCard(const BatterySnapshot& sample);
    QWidget* healthCard(const BatterySnapshot& sample);

    BatteryController& m_controller;
    BatteryPage m_page;
    BatteryChargingView* m_charging = nullptr;
    QVBoxLayout* m_column;
    QPointer<QWidget> m_pageView;
};

} // namespace talvorn
