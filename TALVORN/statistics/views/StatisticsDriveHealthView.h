#pragma once

#include <QString>
#include <QWidget>

namespace talvorn {

class StatisticsController;
class StatisticsRows;

// "Drive Health": the switch for the drives' SMART reads, what a read does, and one block per drive
// of the latest hardware reading with its verdict and, for NVMe drives, the health log.
class StatisticsDriveHealthView final : public QWidget {
public:
    explicit StatisticsDriveHealthView(StatisticsController& controller, QWidget* parent = nullptr);

    StatisticsRows* rows() const { return m_rows; }
    // A lifetime counter's decimal text as bytes when it fits 64 bits, else the digits and " bytes".
    static QString lifetimeBytes(const QString& text, const QString& units);

private:
    void refresh();

    StatisticsController& m_controller;
    StatisticsRows* m_rows;
};

} // namespace talvorn
