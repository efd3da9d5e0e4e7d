#pragma once

#include "shared/BatterySnapshot.h"

#include <QWidget>
#include <optional>

namespace talvorn {

class StatisticsRows;

// The "Power" card: where the power comes from, the battery's charge, state, estimates, health,
// capacities and electrical readings, and the adapter's rating, as the statistics read took them.
// Read-only.
class StatisticsPowerView final : public QWidget {
public:
    explicit StatisticsPowerView(QWidget* parent = nullptr);

    void setValue(const std::optional<BatterySnapshot>& value, bool fahrenheit);
    StatisticsRows* rows() const { return m_rows; }

private:
    StatisticsRows* m_rows;
};

} // namespace talvorn
