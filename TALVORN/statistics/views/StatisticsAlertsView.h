#pragma once

#include "TALVORN/kit/AdaptiveColor.h"
#include "TALVORN/statistics/core/StatisticsAlertPreferences.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QComboBox;
class QVBoxLayout;

namespace talvorn {

class KitBorderedButton;
class KitPicker;
class KitStepper;
class KitSwitch;
class KitText;
class StatisticsAlertsController;
class StatisticsController;
class V3OptionRow;

// The System page's Alerts: which lasting conditions raise an alert, whether alerts also become
// notifications, and the alerts raised since launch. The settings are read from the statistics
// preferences each time they change and written back through the statistics controller; the view keeps
// no copy. Main thread only.
class StatisticsAlertsView final : public QWidget {
    Q_OBJECT

public:
    struct RuleRow {
        V3OptionRow* row = nullptr;
        KitText* level = nullptr;
        KitStepper* stepper = nullptr;
        KitSwitch* toggle = nullptr;
    };

    // `turnOn` switches the Statistics module on; `tint` is the symbol colour of the raised alerts, the
    // accent of the page that shows them.
    StatisticsAlertsView(StatisticsController& statistics, std::function<void()> turnOn, AdaptiveColor tint,
                         QWidget* parent = nullptr);

    // The working temperature rule: the stored one with its limit kept to 40…120, else off at 90 °C.
    static TemperatureAlertPreferences workingTemperature(const StatisticsAlertPreferences& alerts);
    // The hint of the notification row.
    static QString notificationStatus(const StatisticsAlertsController& alerts, bool isOn);

    QWidget* banner() const { return m_banner; }
    const RuleRow& cpuRule() const { return m_cpu; }
    const RuleRow& temperatureRule() const { return m_temperature; }
    const RuleRow& storageRule() const { return m_storage; }
    V3OptionRow* memoryRow() const { return m_memory; }
    V3OptionRow* thermalRow() const { return m_thermal; }
    V3OptionRow* sensorRow() const { return m_sensorRow; }
    QComboBox* sensorPicker() const { return m_sensor; }
    KitPicker* durationPicker() const { return m_duration; }
    V3OptionRow* notificationRow() const { return m_notificationRow; }
    KitBorderedButton* allowButton() const { return m_allow; }
    KitSwitch* notificationSwitch() const { return m_notificationSwitch; }
    QAbstractButton* clearButton() const { return m_clear; }
    // The recent alerts' titles, newest first.
    QStringList recentTitles() const;
    void requestClear();

protected:
    void showEvent(QShowEvent* event) override;

private:
    RuleRow makeRule(const QString& title, int minimum, int maximum, int step,
                     std::function<void(StatisticsAlertPreferences&, bool)> setOn,
                     std::function<void(StatisticsAlertPreferences&, int)> setValue);
    void write(const std::function<void(StatisticsAlertPreferences&)>& change);
    void refresh();
    void refreshSensors();
    void refreshRecent();
    void refreshNotifications();

    StatisticsController& m_statistics;
    StatisticsAlertsController& m_alerts;
    std::function<void()> m_turnOn;
    AdaptiveColor m_tint;
    QWidget* m_banner = nullptr;
    RuleRow m_cpu;
    RuleRow m_temperature;
    RuleRow m_storage;
    V3OptionRow* m_memory = nullptr;
    V3OptionRow* m_thermal = nullptr;
    V3OptionRow* m_sensorRow = nullptr;
    QComboBox* m_sensor = nullptr;
    QStringList m_sensorIDs;
    KitPicker* m_duration = nullptr;
    V3OptionRow* m_notificationRow = nullptr;
    KitSwitch* m_notificationSwitch = nullptr;
    KitBorderedButton* m_allow = nullptr;
    QAbstractButton* m_clear = nullptr;
    QWidget* m_recentHolder = nullptr;
    QVBoxLayout* m_recent = nullptr;
    QPointer<QWidget> m_confirmation;
    bool m_checkedOnce = false;
};

} // namespace talvorn
