#pragma once

#include "shared/FanControlRule.h"
#include "shared/FanSensorReading.h"

#include <QList>
#include <QWidget>
#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLineEdit;
class QSlider;
class QVBoxLayout;

namespace talvorn {

class KitBorderedButton;
class KitText;

// The controls of one fan in the profile editor: a manual speed or a temperature curve with its sensor,
// points and cooling smoothing. It edits its copy of the rule as typed and never corrects a value: the
// profile's checks judge it. Main thread only.
class FanRuleEditor final : public QWidget {
    Q_OBJECT

public:
    static constexpr int maximumPoints = 12;
    static constexpr int minimumPointsToRemove = 3;
    static constexpr double highestCelsius = 110;
    static constexpr double pointStep = 5;
    // The name of a sensor by its id from the latest reading; none when no reading has that id.
    using SensorLabel = std::function<std::optional<QString>(const QString& id)>;

    struct Limits {
        double minimum = 0;
        double maximum = 0;
    };

    FanRuleEditor(FanControlRule rule, Limits limits, QList<FanSensorReading> sensors,
                  SensorLabel sensorLabel, QWidget* parent = nullptr);

    const FanControlRule& rule() const { return m_rule; }
    void addPoint();
    void removePoint(qsizetype index);
    void setMode(FanControlRule::Mode mode);
    QString sensorOptionText(const QString& id) const;

    QComboBox* modePicker() const { return m_mode; }
    QComboBox* sensorPicker() const { return m_sensor; }
    QLineEdit* manualField() const { return m_manualField; }
    QSlider* manualSlider() const { return m_manualSlider; }
    KitBorderedButton* addButton() const { return m_add; }
    QList<QAbstractButton*> removeButtons() const;
    QList<QLineEdit*> pointFields() const;

Q_SIGNALS:
    void ruleChanged();

private:
    void buildPoints();
    void showMode();
    void refreshPointButtons();
    void fillSensors();
    void changed();

    FanControlRule m_rule;
    Limits m_limits;
    QList<FanSensorReading> m_sensors;
    SensorLabel m_sensorLabel;
    QComboBox* m_mode = nullptr;
    QWidget* m_manual = nullptr;
    QLineEdit* m_manualField = nullptr;
    QSlider* m_manualSlider = nullptr;
    QWidget* m_curve = nullptr;
    QComboBox* m_sensor = nullptr;
    QWidget* m_pointsHolder = nullptr;
    QVBoxLayout* m_points = nullptr;
    QList<QAbstractButton*> m_removeButtons;
    QList<QLineEdit*> m_pointFields;
    KitBorderedButton* m_add = nullptr;
    QLineEdit* m_hysteresis = nullptr;
    QLineEdit* m_decrease = nullptr;
    bool m_updating = false;
};

} // namespace talvorn
