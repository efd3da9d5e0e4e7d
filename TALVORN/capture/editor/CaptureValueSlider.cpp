/*
 * Lets the user drag a whole number on a slider that works in doubles. Each edit is rounded, kept
 * in m_value, shown as text and set back on the slider before the caller's function gets it.
 * setValue takes a change from elsewhere through the same steps, but makes no write call of its
 * own.
 */
#include "TALVORN/capture/editor/CaptureValueSlider.h"

#include "TALVORN/kit/HapticSlider.h"
#include "TALVORN/kit/KitFont.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/KitText.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

namespace talvorn {

CaptureValueSlider::CaptureValueSlider(const QString& title, qint64 value, Range range, const QString& unit,
                                       std::function<void(qint64)> write, std::function<void()> tap, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_unit(unit)
    , m_write(std::move(write))
    , m_valueText(new KitText(valueText(value, unit), KitFont::make(11, QFont::Normal), KitSystemColors::secondaryLabel()))
    , m_slider(new HapticSlider(static_cast<double>(value),
                                {static_cast<double>(range.lower), static_cast<double>(range.upper)}, std::nullopt,
                                neutralFor(title, range), tap ? std::move(tap) : [] {})) {
    // As wide as the widest value from the start, so the text keeps still and whole while dragging (the
    // sans of the install script draws its digits at one width).
    const QFontMetrics metrics(m_valueText->font());
    // Measuring the two ends is enough for values within the range, since none between them has
    // more characters than the longer end.
    m_valueText->setMinimumWidth(std::max(metrics.horizontalAdvance(valueText(range.lower, unit)),
                                          metrics.horizontalAdvance(valueText(range.upper, unit))) + 2);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->addWidget(new KitText(title, KitFont::make(12.5, QFont::Normal), KitSystemColors::label()));
    row->addStretch(1);
    row->addWidget(m_valueText);
    column->addLayout(row);
    column->addWidget(m_slider);
    m_slider->setAccessibleName(title);
    // A drag to 37.6 becomes 38: the slider is moved to 38.0 and m_write gets 38. The call comes
    // with each edit, even if the rounded number is the same as before.
    connect(m_slider, &HapticSlider::valueEdited, this, [this](double proposed) {
        const qint64 next = stored(proposed);
        m_value = next;
        m_valueText->setText(valueText(next, m_unit));
        m_slider->setValue(static_cast<double>(next));
        if (m_write)
            m_write(next);
    });
}

void CaptureValueSlider::setValue(qint64 value) {
    m_value = value;
    m_valueText->setText(valueText(value, m_unit));
    m_slider->setValue(static_cast<double>(value));
}

QString CaptureValueSlider::valueText() const { return valueText(m_value, m_unit); }

std::optional<double> CaptureValueSlider::neutralFor(const QString& title, Range range) {
    // Matches the exact visible title, en dash included. Rewording or translating it loses the 50,
    // and a range from 0 to 100 then has no neutral point.
    if (title == QStringLiteral("Left – right") || title == QStringLiteral("Up – down"))
        return 50.0;
    if (range.lower < 0 && range.upper > 0)
        return 0.0;
    return std::nullopt;
}

qint64 CaptureValueSlider::stored(double value) {
    // Casting NaN or an infinity to an integer is undefined in C++, so these become 0.
    if (!std::isfinite(value))
        return 0;
    const double rounded = std::round(value);
    // The qint64 maximum, about 9.22e18, has no exact double, so clamping starts a little below it
    // and the cast below only gets values it can hold.
    if (rounded >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (rounded <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(rounded);
}

QString CaptureValueSlider::valueText(qint64 value, const QString& unit) {
    return QString::number(value) + QLatin1Char(' ') + unit;
}

} // namespace talvorn
