#pragma once

#include "platform/sensors/HardwareSnapshot.h"

#include <QWidget>

class QLineEdit;
class QToolButton;

namespace talvorn {

class StatisticsRows;

// Every sensor reading it is given (temperatures, power, voltages, currents) in a collapsed group with
// a filter field. The filter keeps the readings whose name contains the text, or failing that whose id
// does, without regard to case or accents. Display only.
class SensorDetailsList final : public QWidget {
public:
    explicit SensorDetailsList(QWidget* parent = nullptr);

    void setSensors(const QList<platform::SensorReading>& sensors, bool fahrenheit);

    static QList<platform::SensorReading> filtered(const QList<platform::SensorReading>& sensors, const QString& search);
    static QString valueText(const platform::SensorReading& reading, bool fahrenheit);

    QToolButton* toggle() const { return m_toggle; }
    QLineEdit* filter() const { return m_filter; }
    StatisticsRows* rows() const { return m_rows; }

private:
    void refresh();

    QList<platform::SensorReading> m_sensors;
    bool m_fahrenheit = false;
    QToolButton* m_toggle;
    QWidget* m_body;
    QLineEdit* m_filter;
    StatisticsRows* m_rows;
};

} // namespace talvorn
