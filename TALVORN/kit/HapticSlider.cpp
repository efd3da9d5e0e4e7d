/*
 * Ties a floating-point value to a QSlider, which knows only whole positions, and decides when a
 * drag earns a tap. A user's move passes through valueAt() to writeFromSlider(), which stores the
 * value, emits valueEdited() and then judges the tap. setValue() goes the other way through
 * positionOf(), with the slider's signals blocked. Press and release switch m_editing, without
 * which no tap is given.
 */
#include "TALVORN/kit/HapticSlider.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>
#include <cmath>

namespace talvorn {

namespace {

// Positions of a continuous slider: fine enough for any pointer, small enough for an int.
constexpr int continuousPositions = 10000;
// Bounds the position count for a tiny step, so that the conversion to int cannot overflow.
constexpr int maximumPositions = 1000000;

HapticSlider::Range saneRange(HapticSlider::Range range) {
    if (!std::isfinite(range.lower) || !std::isfinite(range.upper))
        return {0, 0};
    if (range.lower > range.upper)
        std::swap(range.lower, range.upper);
    return range;
}

std::optional<double> saneStep(std::optional<double> step) {
    if (step && std::isfinite(*step) && *step > 0)
        return step;
    return std::nullopt;
}

} // namespace

HapticSlider::HapticSlider(double value, Range range, std::optional<double> step,
                           std::optional<double> neutral, Tap tap, QWidget* parent)
    : QWidget(parent)
    , m_value(value)
    , m_range(saneRange(range))
    , m_step(saneStep(step))
    , m_neutral(neutral)
    , m_tap(std::move(tap)) {
    m_slider = new QSlider(Qt::Horizontal, this);
    // The range comes before the value, which QSlider would otherwise clamp to its default range.
    // The signals are connected later, so this setup is not reported as an edit.
    m_slider->setRange(0, positionCount());
    m_slider->setValue(positionOf(m_value));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_slider);
    setFocusProxy(m_slider);

    connect(m_slider, &QSlider::sliderPressed, this, [this] { setEditing(true); });
    connect(m_slider, &QSlider::sliderReleased, this, [this] { setEditing(false); });
    connect(m_slider, &QSlider::valueChanged, this,
            [this](int position) { writeFromSlider(valueAt(position)); });
}

void HapticSlider::setValue(double value) {
    m_value = value;
    // Without the blocker, valueChanged would run writeFromSlider(), report the caller's own value
    // as an edit and replace it with one rounded to a position.
    const QSignalBlocker quiet(m_slider);
    m_slider->setValue(positionOf(value));
}

int HapticSlider::positionCount() const {
    const double span = m_range.upper - m_range.lower;
    // Two finite ends can still be so far apart that their difference is infinite. A count of 0
    // makes valueAt() return the lower end.
    if (!(span > 0) || !std::isfinite(span))
        return 0;
    if (!m_step)
        return continuousPositions;
    // The range 0 to 1 with step 0.25 gives 4, so positions run from 0 to 4. The 1e-9 stops a
    // quotient slightly above a whole number from adding a position.
    const double steps = std::ceil(span / *m_step - 1e-9);
    return static_cast<int>(std::clamp(steps, 1.0, static_cast<double>(maximumPositions)));
}

double HapticSlider::valueAt(int position) const {
    const int count = positionCount();
    if (count <= 0)
        return m_range.lower;
    const double fraction = std::clamp(static_cast<double>(position) / count, 0.0, 1.0);
    double value = m_range.lower + fraction * (m_range.upper - m_range.lower);
    // Steps are counted from the lower end, not from zero: 1 to 9 by 2 gives 1, 3, 5, 7 and 9.
    if (m_step)
        value = m_range.lower + std::round((value - m_range.lower) / *m_step) * *m_step;
    return std::clamp(value, m_range.lower, m_range.upper);
}

int HapticSlider::positionOf(double value) const {
    const int count = positionCount();
    if (count <= 0 || !std::isfinite(value))
        return 0;
    const double fraction = (value - m_range.lower) / (m_range.upper - m_range.lower);
    // A value outside the range is shown at the nearer end, while m_value keeps it as given.
    return static_cast<int>(std::lround(std::clamp(fraction, 0.0, 1.0) * count));
}

bool HapticSlider::shouldTap(double oldValue, double newValue, Range range, std::optional<double> neutral,
                             bool editing) {
    if (!editing || !std::isfinite(oldValue) || !std::isfinite(newValue) || oldValue == newValue)
        return false;
    const auto within = [&](double value) {
        return value >= range.lower && value <= range.upper;
    };
    if (!within(oldValue) || !within(newValue))
        return false;
    if (newValue == range.lower || newValue == range.upper)
        return true;
    if (!neutral || !std::isfinite(*neutral) || !(*neutral > range.lower && *neutral < range.upper))
        return false;
    // With a neutral value of 0.5, moving from 0.4 to 0.6 or to 0.5 taps; moving on from 0.5 does
    // not, as the old value is on neither side.
    return (oldValue < *neutral && newValue >= *neutral) || (oldValue > *neutral && newValue <= *neutral);
}

void HapticSlider::setEditing(bool editing) {
    m_editing = editing;
    Q_EMIT editingChanged(editing);
}

void HapticSlider::writeFromSlider(double proposed) {
    const double old = m_value;
    m_value = proposed;
    Q_EMIT valueEdited(proposed);
    // Read again because a listener may have called setValue() during the signal. If it restored
    // the old value, shouldTap() sees no change and there is no tap.
    const double now = m_value;
    if (m_tap && shouldTap(old, now, m_range, m_neutral, m_editing))
        m_tap();
}

void HapticSlider::hideEvent(QHideEvent* event) {
    // A drag cannot outlive the slider's time on screen; no report, as the drag did not end by the user.
    m_editing = false;
    QWidget::hideEvent(event);
}

} // namespace talvorn
