/*
 * Lists sensor readings under a foldable "All readings" heading with a text filter. setSensors()
 * stores the readings and the temperature unit, and refresh() rebuilds the rows from them; typing
 * in the filter runs the same refresh() on the stored readings. filtered() and valueText() are
 * static and depend on their arguments alone.
 */
#include "TALVORN/statistics/views/SensorDetailsList.h"

#include "TALVORN/kit/SearchText.h"
#include "TALVORN/statistics/views/StatisticsFormat.h"
#include "TALVORN/statistics/views/StatisticsRows.h"

#include <QLineEdit>
#include <QLocale>
#include <QToolButton>
#include <QVBoxLayout>

namespace talvorn {

SensorDetailsList::SensorDetailsList(QWidget* parent)
    : QWidget(parent)
    , m_toggle(new QToolButton)
    , m_body(new QWidget)
    , m_filter(new QLineEdit)
    , m_rows(new StatisticsRows(6)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_toggle->setObjectName(QStringLiteral("sensorDetailsToggle"));
    m_toggle->setCheckable(true);
    m_toggle->setAutoRaise(true);
    m_toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toggle->setArrowType(Qt::RightArrow);
    layout->addWidget(m_toggle, 0, Qt::AlignLeft);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(16, 8, 0, 0);
    body->setSpacing(8);
    m_filter->setPlaceholderText(QStringLiteral("Filter sensors by name or source"));
    m_filter->setClearButtonEnabled(true);
    body->addWidget(m_filter);
    body->addWidget(m_rows);
    // Folded at the start, in step with the unchecked toggle and its right arrow.
    m_body->setVisible(false);
    layout->addWidget(m_body);
    connect(m_toggle, &QToolButton::toggled, this, [this](bool open) {
        m_toggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        m_body->setVisible(open);
    });
    connect(m_filter, &QLineEdit::textChanged, this, &SensorDetailsList::refresh);
    refresh();
}

QList<platform::SensorReading> SensorDetailsList::filtered(const QList<platform::SensorReading>& sensors,
                                                           const QString& search) {
    if (search.isEmpty())
        return sensors;
    // The search text and the texts searched go through the same folding, so they are compared
    // alike. The id is searched too because the caption shows it as the source.
    const QString needle = searchFolded(search);
    QList<platform::SensorReading> kept;
    for (const platform::SensorReading& reading : sensors)
        if (searchFolded(reading.name).contains(needle) || searchFolded(reading.id).contains(needle))
            kept.append(reading);
    return kept;
}

QString SensorDetailsList::valueText(const platform::SensorReading& reading, bool fahrenheit) {
    // Only temperatures depend on the Fahrenheit flag; the electrical units get two decimals.
    switch (reading.unit) {
    case platform::SensorUnit::celsius:
        return platform::formatTemperature(reading.value, fahrenheit);
    case platform::SensorUnit::watts:
        return StatisticsFormat::fixed(reading.value, 2) + QStringLiteral(" W");
    case platform::SensorUnit::volts:
        return StatisticsFormat::fixed(reading.value, 2) + QStringLiteral(" V");
    case platform::SensorUnit::amps:
        return StatisticsFormat::fixed(reading.value, 2) + QStringLiteral(" A");
    }
    // Reached only by a unit without a case above, whose row then has an empty value.
    return {};
}

void SensorDetailsList::setSensors(const QList<platform::SensorReading>& sensors, bool fahrenheit) {
    m_sensors = sensors;
    m_fahrenheit = fahrenheit;
    refresh();
}

void SensorDetailsList::refresh() {
    // Counts the stored readings, not the filtered ones: with 40 sensors and 3 matches the heading
    // still says 40.
    m_toggle->setText(QStringLiteral("All readings (") + QString::number(m_sensors.size()) + QLatin1Char(')'));
    StatisticsRows::Builder rows;
    for (const platform::SensorReading& reading : filtered(m_sensors, m_filter->text())) {
        rows.row(reading.id, reading.name, valueText(reading, m_fahrenheit));
        // The suffix gives the caption a key different from that of its reading's row, which uses
        // the bare id.
        rows.caption(reading.id + QStringLiteral("-source"), QStringLiteral("Sensor \u00B7 ") + reading.id);
    }
    m_rows->show(rows.items);
}

} // namespace talvorn
