#pragma once

#include <QHash>
#include <QWidget>

class QComboBox;

namespace talvorn {

class StatisticsController;
class V3OptionRow;

// How the statistics are measured and shown: the interval, the slower pace on battery, the recent
// history and its length, units, bits, Fahrenheit, the dashboard's sections, the hardware reads, the
// headline temperature and the measured interface. Every control writes a whole new preferences record
// through the controller at once; there is no apply step. Main thread only.
class StatisticsSettingsView final : public QWidget {
public:
    explicit StatisticsSettingsView(StatisticsController& controller, QWidget* parent = nullptr);

    // The rows by their titles, and the pickers by their accessible names, for tests.
    V3OptionRow* row(const QString& title) const { return m_rows.value(title); }
    QComboBox* picker(const QString& name) const { return m_pickers.value(name); }

private:
    void refresh();

    StatisticsController& m_controller;
    QHash<QString, V3OptionRow*> m_rows;
    QHash<QString, QComboBox*> m_pickers;
};

} // namespace talvorn
