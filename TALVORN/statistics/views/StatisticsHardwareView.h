#pragma once

#include <QWidget>

namespace talvorn {

class HardwareHistoryChart;
class SensorDetailsList;
class StatisticsController;
class StatisticsDriveHealthView;
class StatisticsRows;

// The hardware readings the controller publishes: a GPU card with the processor choice, a Sensors card
// with the headline temperature and every reading, a read-only Fans card, then the drive health. Its
// two writes are the GPU choice and the sensors switch; nothing here changes fan control.
class StatisticsHardwareView final : public QWidget {
public:
    explicit StatisticsHardwareView(StatisticsController& controller, QWidget* parent = nullptr);

    StatisticsRows* gpuRows() const { return m_gpu; }
    StatisticsRows* sensorRows() const { return m_sensors; }
    StatisticsRows* fanRows() const { return m_fans; }
    HardwareHistoryChart* gpuChart() const { return m_gpuChart; }
    HardwareHistoryChart* sensorChart() const { return m_sensorChart; }
    SensorDetailsList* sensorList() const { return m_sensorList; }
    StatisticsDriveHealthView* driveHealth() const { return m_drives; }

private:
    void refresh();
    void refreshGPU();
    void refreshSensors();
    void refreshFans();

    StatisticsController& m_controller;
    StatisticsRows* m_gpu;
    StatisticsRows* m_sensors;
    StatisticsRows* m_fans;
    HardwareHistoryChart* m_gpuChart;
    HardwareHistoryChart* m_sensorChart;
    SensorDetailsList* m_sensorList;
    StatisticsDriveHealthView* m_drives;
};

} // namespace talvorn
