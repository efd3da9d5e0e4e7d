#pragma once

#include "TALVORN/statistics/valueitems/MetricFactLists.h"

class QAbstractButton;

namespace talvorn {

class KitText;
class SensorsInsight;

// The temperature sensors gathered into fixed groups (processor, graphics, memory, battery, SSD,
// mainboard, Wi-Fi, the air in the case, airflow), one row per group with its average and a bar that
// follows the warmest reading; under them the fans and the power of the main parts, and on request
// the electrical readings and every sensor.
namespace SensorGroups {

struct Group {
    QString id;
    QString symbol;
    double average = 0;
    double highest = 0;
    int count = 0;
    friend bool operator==(const Group&, const Group&) = default;
};

QList<Group> groups(const QList<platform::SensorReading>& readings);
// Fans with a speed, then the power rows, then (when asked) the electrical rows.
QList<MetricFact> facts(const QList<platform::SensorReading>& readings, const QList<platform::FanReading>& fans,
                        bool showsAll);
QString tooltip(const Group& group, bool fahrenheit);
// The bar's fill for a frame `width` wide.
double barFill(const Group& group, double width);

} // namespace SensorGroups

class TemperatureDetails final : public MetricInsight {
public:
    explicit TemperatureDetails(StatisticsController& statistics, QWidget* parent = nullptr);
    void refresh() override;
    void toggleShowsAll();
    bool showsAll() const { return m_showsAll; }

    // "<title>\t<average>\t<count text>" per group row, for tests.
    QStringList rows() const;
    bool saysNoReadings() const;
    MetricFacts* facts() const { return m_facts; }
    QAbstractButton* toggle() const { return m_toggle; }
    SensorsInsight* everySensor() const { return m_everySensor; }

private:
    bool m_showsAll = false;
    KitText* m_none;
    QWidget* m_rows;
    QList<SensorGroups::Group> m_shown;
    bool m_shownFahrenheit = false;
    QWidget* m_divider;
    MetricFacts* m_facts;
    QAbstractButton* m_toggle;
    SensorsInsight* m_everySensor = nullptr;
};

} // namespace talvorn
