#pragma once

#include "shared/BatterySnapshot.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QWidget>

namespace talvorn {

class KitSegmentedControl;
class KitText;
class V3AreaChart;

// The last hour of the battery under its panel: the charge, or the battery's power, over the battery
// controller's recent readings (oldest first), with a one-line summary. Starts on the charge each
// time it is made.
class BatteryRecentChart final : public QWidget {
public:
    BatteryRecentChart(QList<BatterySnapshot> recent, qreal height, QWidget* parent = nullptr);

    void setRecent(QList<BatterySnapshot> recent);
    void setShowsPower(bool showsPower);
    bool showsPower() const { return m_showsPower; }
    QString summary() const;
    V3AreaChart* chart() const { return m_showsPower ? m_power : m_charge; }

    static QList<QPair<QDateTime, double>> chargePoints(const QList<BatterySnapshot>& recent);
    static QList<QPair<QDateTime, double>> powerPoints(const QList<BatterySnapshot>& recent);
    static QString flowSummary(const QList<BatterySnapshot>& recent, bool showsPower);

private:
    void refresh();

    QList<BatterySnapshot> m_recent;
    bool m_showsPower = false;
    KitText* m_summary;
    KitSegmentedControl* m_picker;
    V3AreaChart* m_charge;
    V3AreaChart* m_power;
};

} // namespace talvorn
