#pragma once

#include "TALVORN/kit/MetricFacts.h"
#include "TALVORN/statistics/core/StatisticsPreferences.h"
#include "TALVORN/statistics/core/StatisticsSnapshot.h"
#include "TALVORN/statistics/valueitems/MetricViews.h"

#include <QList>
#include <functional>
#include <optional>

namespace talvorn {

struct SensorSummary {
    double average = 0;
    double highest = 0;
};

struct CoreLayout {
    int performance = 0;
    int efficiency = 0;
};

// The fact lists of the metric views and the texts they share. A fact whose source is missing is left
// out, so a list may be short or empty.
namespace MetricFactLists {

std::optional<SensorSummary> sensorSummary(const QString& prefix, const QList<platform::SensorReading>& readings);
std::optional<double> sensorWatts(const QString& prefix, const QList<platform::SensorReading>& readings);
std::optional<QString> summaryTemperatureText(const std::optional<SensorSummary>& summary, bool fahrenheit);
QString formatWatts(double watts);
QString formatUptime(double seconds);
// The interface's first IPv4 address as numeric text, as the kernel gave it at most 5 s ago.
std::optional<QString> interfaceAddress(const QString& name);
// The same, asked of the kernel each time.
std::optional<QString> lookUpInterfaceAddress(const QString& name);
// Performance and efficiency cores of a hybrid processor, from the kernel's core and atom processor
// lists; read once per process.
std::optional<CoreLayout> coreLayout();
// The same from the two lists' texts ("0-7", "8-15"), for tests.
std::optional<CoreLayout> coreLayoutFrom(const std::optional<QString>& cores, const std::optional<QString>& atoms);

struct Inputs {
    const StatisticsSnapshot* snapshot = nullptr;
    StatisticsOptions options;
    std::optional<CoreLayout> cores;
    // Whether an interface is wireless, and its address.
    std::function<bool(const QString&)> isWireless;
    std::function<std::optional<QString>(const QString&)> address;
};

QList<MetricFact> cpu(const Inputs& inputs);
QList<MetricFact> memory(const Inputs& inputs);
QList<MetricFact> network(const Inputs& inputs);
QList<MetricFact> disk(const Inputs& inputs);
QList<MetricFact> gpu(const Inputs& inputs);

} // namespace MetricFactLists

// The facts of one metric, read again at every publish of the statistics controller.
class MetricFactsView final : public MetricInsight {
public:
    enum class Metric { cpu, memory, network, disk, gpu };
    MetricFactsView(StatisticsController& statistics, Metric metric, QWidget* parent = nullptr);
    void refresh() override;
    MetricFacts* grid() const { return m_grid; }

private:
    Metric m_metric;
    MetricFacts* m_grid;
};

} // namespace talvorn
