/*
 * Builds the controls for one fan's rule and writes what the user enters straight into the
 * editor's copy, announcing each accepted edit with ruleChanged. Line edits report only typing, so
 * code may refill them freely; combo boxes and the slider also signal when code moves them, so
 * m_updating is set around such moves once their handlers are connected. A typed value changes the
 * rule in place, while adding or removing a point rebuilds the rows, since each row is tied to its
 * position in the list.
 */
#include "TALVORN/power/fans/FanRuleEditor.h"

#include "TALVORN/kit/KitBorderedButton.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"
#include "TALVORN/kit/V3Palette.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace talvorn {

namespace {

QString whole(double value) {
    return QLocale().toString(value, 'f', 0);
}

QString plain(double value) {
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

// A typed number in the user's locale; none while the text is not one (the rule keeps its value).
std::optional<double> parsed(const QString& text) {
    bool ok = false;
    const double value = QLocale().toDouble(text.trimmed(), &ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

} // namespace

FanRuleEditor::FanRuleEditor(FanControlRule rule, Limits limits, QList<FanSensorReading> sensors,
                             SensorLabel sensorLabel, QWidget* parent)
    : QWidget(parent)
    , m_rule(std::move(rule))
    , m_limits(limits)
    , m_sensors(std::move(sensors))
    , m_sensorLabel(std::move(sensorLabel)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* form = new QFormLayout;
    m_mode = new QComboBox;
    m_mode->setObjectName(QStringLiteral("fanRuleMode"));
    m_mode->addItem(QStringLiteral("Manual Speed"));
    m_mode->addItem(QStringLiteral("Temperature Curve"));
    // Connected after the items are added: the first addItem() moves the index from -1 to 0, which
    // would otherwise call setMode() with manual and change a curve rule before its panels exist.
    connect(m_mode, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!m_updating)
            setMode(index == 1 ? FanControlRule::Mode::curve : FanControlRule::Mode::manual);
    });
    form->addRow(QStringLiteral("Control"), m_mode);
    column->addLayout(form);
    column->addWidget(new KitText(QStringLiteral("Device range: ") + whole(m_limits.minimum) +
                                      QStringLiteral("\u2013") + whole(m_limits.maximum) +
                                      QStringLiteral(" RPM"),
                                  V3Palette::caption(), KitSystemColors::secondaryLabel()));

    m_manual = new QWidget;
    auto* manual = new QFormLayout(m_manual);
    manual->setContentsMargins(0, 0, 0, 0);
    m_manualField = new QLineEdit(whole(m_rule.manualRPM));
    m_manualField->setObjectName(QStringLiteral("fanRuleManualRPM"));
    connect(m_manualField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto value = parsed(text)) {
            // The typed number is stored unclamped; only the slider is held to the limits. With
            // limits 1200 to 6000, typing 7000 stores 7000 and moves the slider to 6000; without
            // m_updating the slider's handler would write 6000 back into the rule and the field.
            // std::clamp needs a minimum not above the maximum.
            m_rule.manualRPM = *value;
            m_updating = true;
            m_manualSlider->setValue(
                int(std::lround(std::clamp(*value, m_limits.minimum, m_limits.maximum))));
            m_updating = false;
            changed();
        }
    });
    manual->addRow(QStringLiteral("Target RPM"), m_manualField);
    m_manualSlider = new QSlider(Qt::Horizontal);
    m_manualSlider->setObjectName(QStringLiteral("fanRuleManualSlider"));
    m_manualSlider->setAccessibleName(QStringLiteral("Target RPM"));
    // Rounding inwards keeps the slider's whole numbers within the limits: 1200.4 to 5999.6 gives
    // 1201 to 5999.
    m_manualSlider->setRange(int(std::ceil(m_limits.minimum)), int(std::floor(m_limits.maximum)));
    m_manualSlider->setSingleStep(1);
    // Set before the handler is connected, so a rounded or clamped starting position does not
    // replace the rule's own number: a stored 1234.5 stays until an edit.
    m_manualSlider->setValue(
        int(std::lround(std::clamp(m_rule.manualRPM, m_limits.minimum, m_limits.maximum))));
    connect(m_manualSlider, &QSlider::valueChanged, this, [this](int value) {
        if (m_updating)
            return;
        m_rule.manualRPM = value;
        m_manualField->setText(whole(value));
        changed();
    });
    manual->addRow(QString(), m_manualSlider);
    column->addWidget(m_manual);

    m_curve = new QWidget;
    auto* curve = new QVBoxLayout(m_curve);
    curve->setContentsMargins(0, 0, 0, 0);
    curve->setSpacing(8);
    auto* sensorForm = new QFormLayout;
    m_sensor = new QComboBox;
    m_sensor->setObjectName(QStringLiteral("fanRuleSensor"));
    connect(m_sensor, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_updating || index < 0)
            return;
        m_rule.sensorID = m_sensor->itemData(index).toString();
        // Refilling drops the "Unavailable Sensor" entry as soon as a listed sensor is chosen. The
        // id is copied into the rule first, since the refill clears the items.
        fillSensors();
        changed();
    });
    sensorForm->addRow(QStringLiteral("Temperature Sensor"), m_sensor);
    curve->addLayout(sensorForm);
    m_pointsHolder = new QWidget;
    m_points = new QVBoxLayout(m_pointsHolder);
    m_points->setContentsMargins(0, 0, 0, 0);
    m_points->setSpacing(6);
    curve->addWidget(m_pointsHolder);
    m_add = new KitBorderedButton(QStringLiteral("Add Temperature Point"));
    m_add->setObjectName(QStringLiteral("fanRuleAddPoint"));
    connect(m_add, &QAbstractButton::clicked, this, &FanRuleEditor::addPoint);
    curve->addWidget(m_add, 0, Qt::AlignLeft);
    auto* smoothing = new QFormLayout;
    m_hysteresis = new QLineEdit(plain(m_rule.hysteresis));
    m_hysteresis->setObjectName(QStringLiteral("fanRuleHysteresis"));
    connect(m_hysteresis, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto value = parsed(text)) {
            m_rule.hysteresis = *value;
            changed();
        }
    });
    smoothing->addRow(QStringLiteral("Cooling Hysteresis (\u00B0C)"), m_hysteresis);
    m_decrease = new QLineEdit(plain(m_rule.decreaseRPMPerSecond));
    m_decrease->setObjectName(QStringLiteral("fanRuleDecrease"));
    connect(m_decrease, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto value = parsed(text)) {
            m_rule.decreaseRPMPerSecond = *value;
            changed();
        }
    });
    smoothing->addRow(QStringLiteral("Maximum Speed Decrease (RPM/s)"), m_decrease);
    curve->addLayout(smoothing);
    curve->addWidget(new KitText(
        QStringLiteral("Use increasing temperatures and nondecreasing speeds. The last point must use "
                       "the fan's maximum RPM. Heating increases cooling immediately; hysteresis and "
                       "smoothing apply only while cooling."),
        V3Palette::caption(), KitSystemColors::secondaryLabel()));
    column->addWidget(m_curve);

    fillSensors();
    buildPoints();
    showMode();
}

// Falls back to a generic name when there is no callback or it knows no name. Several sensors may
// then read alike; the id stored as item data still tells them apart.
QString FanRuleEditor::sensorOptionText(const QString& id) const {
    if (m_sensorLabel) {
        if (const auto label = m_sensorLabel(id))
            return *label;
    }
    return QStringLiteral("Temperature Sensor");
}

void FanRuleEditor::fillSensors() {
    // Clearing the list and adding the first item can both move the index. Unguarded, the handler
    // would take the first sensor in the list as the user's choice and overwrite the stored id.
    m_updating = true;
    m_sensor->clear();
    bool present = false;
    for (const FanSensorReading& sensor : m_sensors) {
        m_sensor->addItem(sensorOptionText(sensor.id), sensor.id);
        present = present || sensor.id == m_rule.sensorID;
    }
    // The stored choice always shows, also when no current sensor has it.
    if (!present)
        m_sensor->addItem(QStringLiteral("Unavailable Sensor"), m_rule.sensorID);
    m_sensor->setCurrentIndex(m_sensor->findData(m_rule.sensorID));
    m_updating = false;
}

// Setting the mode already in force does nothing, so no ruleChanged is sent for it. The other
// mode's values stay in the rule, so switching back shows them again.
void FanRuleEditor::setMode(FanControlRule::Mode mode) {
    if (m_rule.mode == mode)
        return;
    m_rule.mode = mode;
    showMode();
    changed();
}

void FanRuleEditor::showMode() {
    const bool curve = m_rule.mode == FanControlRule::Mode::curve;
    m_updating = true;
    m_mode->setCurrentIndex(curve ? 1 : 0);
    m_updating = false;
    m_manual->setVisible(!curve);
    m_curve->setVisible(curve);
}

// Must run after each change in the number of points: the handlers below hold the position their
// row had when built. After removing index 1 of four, the former index 2 is index 1, and its old
// row would write into the wrong point.
void FanRuleEditor::buildPoints() {
    // The old rows go later: a Remove button that rebuilt them is still in its click.
    while (QLayoutItem* item = m_points->takeAt(0)) {
        // Deleting a layout item does not delete its widget, so the row is dealt with separately.
        // Hiding it keeps old and new rows from showing together until the deletion runs.
        if (QWidget* row = item->widget()) {
            row->hide();
            row->deleteLater();
        }
        delete item;
    }
    m_removeButtons.clear();
    m_pointFields.clear();
    for (qsizetype index = 0; index < m_rule.points.size(); ++index) {
        const QString number = QString::number(index + 1);
        auto* row = new QWidget;
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        line->addWidget(new QLabel(QStringLiteral("Temperature \u00B0C")));
        auto* celsius = new QLineEdit(plain(m_rule.points[index].celsius));
        celsius->setAccessibleName(QStringLiteral("Point ") + number +
                                   QStringLiteral(", temperature in Celsius"));
        connect(celsius, &QLineEdit::textEdited, this, [this, index](const QString& text) {
            if (const auto value = parsed(text); value && index < m_rule.points.size()) {
                m_rule.points[index].celsius = *value;
                // The last point's temperature helps decide whether Add is enabled, so a
                // temperature edit refreshes the buttons; a speed edit has no effect on them.
                refreshPointButtons();
                changed();
            }
        });
        line->addWidget(celsius, 1);
        line->addWidget(new QLabel(QStringLiteral("RPM")));
        auto* rpm = new QLineEdit(whole(m_rule.points[index].rpm));
        rpm->setAccessibleName(QStringLiteral("Point ") + number + QStringLiteral(", RPM"));
        connect(rpm, &QLineEdit::textEdited, this, [this, index](const QString& text) {
            if (const auto value = parsed(text); value && index < m_rule.points.size()) {
                m_rule.points[index].rpm = *value;
                changed();
            }
        });
        line->addWidget(rpm, 1);
        auto* remove = new QToolButton;
        remove->setText(QStringLiteral("\u2212"));
        remove->setToolTip(QStringLiteral("Remove Point ") + number);
        remove->setAccessibleName(QStringLiteral("Remove Point ") + number);
        connect(remove, &QAbstractButton::clicked, this, [this, index] { removePoint(index); });
        line->addWidget(remove);
        m_points->addWidget(row);
        m_removeButtons.append(remove);
        // Two fields per point, temperature first: the point at index 3 has fields 6 and 7.
        m_pointFields << celsius << rpm;
    }
    refreshPointButtons();
}

void FanRuleEditor::refreshPointButtons() {
    // Removal needs three points, so it leaves at least two.
    for (QAbstractButton* button : m_removeButtons)
        button->setEnabled(m_rule.points.size() >= minimumPointsToRemove);
    // A curve without points counts as full: it cannot gain points here.
    m_add->setEnabled(!m_rule.points.isEmpty() && m_rule.points.size() < maximumPoints &&
                      m_rule.points.last().celsius < highestCelsius);
}

void FanRuleEditor::addPoint() {
    // Repeats the button's conditions because this can also be called directly. The empty test
    // comes first, since last() needs a point to return.
    if (m_rule.points.isEmpty() || m_rule.points.size() >= maximumPoints ||
        m_rule.points.last().celsius >= highestCelsius)
        return;
    // The new point goes 5 degrees above the last, capped at 110, at the fan's top speed: after 70
    // comes 75, after 108 comes 110, and then Add is off. The earlier points keep their speeds.
    m_rule.points.append(
        FanCurvePoint{std::min(m_rule.points.last().celsius + pointStep, highestCelsius), m_limits.maximum});
    buildPoints();
    changed();
}

void FanRuleEditor::removePoint(qsizetype index) {
    if (m_rule.points.size() < minimumPointsToRemove || index < 0 || index >= m_rule.points.size())
        return;
    m_rule.points.removeAt(index);
    buildPoints();
    changed();
}

QList<QAbstractButton*> FanRuleEditor::removeButtons() const {
    return m_removeButtons;
}

QList<QLineEdit*> FanRuleEditor::pointFields() const {
    return m_pointFields;
}

void FanRuleEditor::changed() {
    emit ruleChanged();
}

} // namespace talvorn
