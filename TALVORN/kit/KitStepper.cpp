/*
 * Keeps one whole number inside fixed bounds and lets mouse, keyboard and assistive technologies
 * change it. Every change passes through setValue, which clamps, repaints, tells accessibility
 * clients and then emits the signal. Typed characters wait in a separate buffer that is painted in
 * place of the value until commitTyped parses it. Button geometry is derived from the measured
 * width of the value box, so painting, hit testing and the size hint share the same rectangles.
 */
#include "TALVORN/kit/KitStepper.h"

#include "TALVORN/kit/KitBezel.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitSymbols.h"
#include "TALVORN/kit/KitSystemColors.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

namespace talvorn {

namespace {

constexpr int padding = 8;
constexpr int gap = 6;
constexpr int pageSteps = 10;

// Steps without overflowing: `value` + `steps` × `step`, clamped to the bounds.
int stepped(int value, qint64 steps, int step, int minimum, int maximum) {
    // The 64-bit `steps` widens the product and the sum, so a value near the int limits can't wrap
    // before the clamp. With value 95, one step of 10 and a maximum of 100, the target 105 becomes
    // 100.
    const qint64 target = static_cast<qint64>(value) + steps * step;
    return static_cast<int>(std::clamp<qint64>(target, minimum, maximum));
}

// The stepper as a spin box: its value as text and through the value interface.
class StepperAccessible final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit StepperAccessible(KitStepper* stepper)
        : QAccessibleWidget(stepper, QAccessible::SpinBox) {
        addControllingSignal(QStringLiteral("valueChanged(int)"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return QString::number(stepper()->value());
        return QAccessibleWidget::text(t);
    }
    // The value interface is a second base class, so the cast picks out that subobject before the
    // pointer loses its type as void*.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QStringList actionNames() const override {
        return QStringList{increaseAction(), decreaseAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override {
        KitStepper* target = stepper();
        if (name == increaseAction())
            target->setValue(
                stepped(target->value(), 1, target->step(), target->minimum(), target->maximum()));
        else if (name == decreaseAction())
            target->setValue(
                stepped(target->value(), -1, target->step(), target->minimum(), target->maximum()));
        else
            QAccessibleWidget::doAction(name);
    }

    QVariant currentValue() const override { return stepper()->value(); }
    void setCurrentValue(const QVariant& value) override { stepper()->setValue(value.toInt()); }
    QVariant maximumValue() const override { return stepper()->maximum(); }
    QVariant minimumValue() const override { return stepper()->minimum(); }
    QVariant minimumStepSize() const override { return stepper()->step(); }

private:
    KitStepper* stepper() const { return static_cast<KitStepper*>(widget()); }
};

QAccessibleInterface* accessibleFactory(const QString& className, QObject* object) {
    // Returning null for other classes leaves them to the remaining accessibility factories.
    if (className == QLatin1String(KitStepper::staticMetaObject.className()) && object &&
        object->isWidgetType())
        return new StepperAccessible(static_cast<KitStepper*>(object));
    return nullptr;
}

} // namespace

// Bounds given the wrong way round are swapped, and a step below 1 becomes 1. The clamp of
// `m_value` reads both bounds, so they must stay declared before it in the class.
KitStepper::KitStepper(int minimum, int maximum, int step, int value, QWidget* parent)
    : QWidget(parent)
    , m_minimum(std::min(minimum, maximum))
    , m_maximum(std::max(minimum, maximum))
    , m_step(std::max(step, 1))
    , m_value(std::clamp(value, m_minimum, m_maximum)) {
    // Before anything that announces a change: the first announcement makes the interface.
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(&accessibleFactory); });
    setFont(V3Palette::body());
    setFocusPolicy(Qt::StrongFocus);
    // Long enough to type a number, short enough that the value follows without Return.
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(1500);
    connect(m_typingPause, &QTimer::timeout, this, &KitStepper::commitTyped);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// An unchanged value returns early without a signal, so a slot that sets the same value again
// doesn't loop. The new value is stored before anyone is told, so listeners that call value()
// already see it.
void KitStepper::setValue(int value) {
    const int clamped = std::clamp(value, m_minimum, m_maximum);
    if (clamped == m_value)
        return;
    m_value = clamped;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, m_value);
        QAccessible::updateAccessibility(&event);
    }
    emit valueChanged(m_value);
}

void KitStepper::setSuffix(const QString& suffix) {
    m_suffix = suffix;
    // The suffix is part of the measured box width, so the layout has to ask for the size hint
    // again.
    updateGeometry();
    update();
}

QString KitStepper::valueText() const {
    return (m_typed.isEmpty() ? QString::number(m_value) : m_typed) + m_suffix;
}

int KitStepper::valueBoxWidth() const {
    // Wide enough for either bound, so the box keeps its size as the value changes.
    const QFontMetricsF metrics(font());
    // Both bounds are measured because the minimum can be the wider text: in -100 to 5 the minus
    // sign and extra digits decide.
    const qreal widest = std::max(metrics.horizontalAdvance(QString::number(m_minimum) + m_suffix),
                                  metrics.horizontalAdvance(QString::number(m_maximum) + m_suffix));
    return static_cast<int>(std::ceil(widest)) + 2 * padding;
}

QRect KitStepper::decreaseRect() const {
    // With a value box 50 wide, this button covers x 56 to 79, the other one 80 to 103, and the
    // size hint is 104 wide.
    return {valueBoxWidth() + gap, 0, buttonWidth, controlHeight};
}

QRect KitStepper::increaseRect() const {
    return {valueBoxWidth() + gap + buttonWidth, 0, buttonWidth, controlHeight};
}

QSize KitStepper::sizeHint() const {
    return {valueBoxWidth() + gap + 2 * buttonWidth, controlHeight};
}

void KitStepper::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    // A press only records which button is held; the step happens on release. Sliding off the
    // button before letting go therefore cancels it.
    m_pressed = decreaseRect().contains(at) ? -1 : increaseRect().contains(at) ? 1 : 0;
    update();
}

void KitStepper::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (m_pressed < 0 && decreaseRect().contains(at))
        setValue(stepped(m_value, -1, m_step, m_minimum, m_maximum));
    else if (m_pressed > 0 && increaseRect().contains(at))
        setValue(stepped(m_value, 1, m_step, m_minimum, m_maximum));
    m_pressed = 0;
    update();
}

void KitStepper::commitTyped() {
    m_typingPause->stop();
    // The buffer is emptied before setValue runs, so whatever reacts to the change finds the
    // number itself and no pending text.
    const QString typed = std::exchange(m_typed, QString());
    bool ok = false;
    // An empty buffer or a lone minus sign fails to parse and leaves the value alone. The length
    // limit in keyPressEvent allows at most 11 characters, which fit in 64 bits.
    const qint64 number = typed.toLongLong(&ok);
    if (ok)
        setValue(static_cast<int>(std::clamp<qint64>(number, m_minimum, m_maximum)));
    // Needed even when setValue returns early: with a maximum of 100 already reached, typing 250
    // commits to 100 again, and the box must still drop the typed text.
    update();
}

void KitStepper::focusOutEvent(QFocusEvent* event) {
    if (!m_typed.isEmpty())
        commitTyped();
    QWidget::focusOutEvent(event);
}

void KitStepper::keyPressEvent(QKeyEvent* event) {
    const QString text = event->text();
    // isDigit also accepts digits of other scripts, so the code point test keeps to ASCII 0 to 9.
    const bool digit = text.size() == 1 && text.front().isDigit() && text.front().unicode() < 128;
    // A minus is taken only as the first character, and only if the range goes below zero.
    const bool sign = text == QLatin1String("-") && m_minimum < 0 && m_typed.isEmpty();
    // No more digits than the widest bound has: a longer number could only be clamped.
    const qsizetype widest = std::max(QString::number(m_minimum).size(), QString::number(m_maximum).size());
    if ((digit || sign) && m_typed.size() < widest) {
        m_typed.append(text);
        m_typingPause->start();
        update();
        return;
    }
    if (!m_typed.isEmpty()) {
        switch (event->key()) {
        case Qt::Key_Backspace:
            m_typed.chop(1);
            // Deleting the last character leaves the timer running on an empty buffer, which
            // commitTyped then ignores.
            m_typingPause->start();
            update();
            return;
        case Qt::Key_Escape:
            m_typed.clear();
            m_typingPause->stop();
            update();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            commitTyped();
            return;
        default:
            // A step key steps from the typed number.
            commitTyped();
        }
    }
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Right:
        setValue(stepped(m_value, 1, m_step, m_minimum, m_maximum));
        return;
    case Qt::Key_Down:
    case Qt::Key_Left:
        setValue(stepped(m_value, -1, m_step, m_minimum, m_maximum));
        return;
    case Qt::Key_PageUp:
        setValue(stepped(m_value, pageSteps, m_step, m_minimum, m_maximum));
        return;
    case Qt::Key_PageDown:
        setValue(stepped(m_value, -pageSteps, m_step, m_minimum, m_maximum));
        return;
    case Qt::Key_Home:
        setValue(m_minimum);
        return;
    case Qt::Key_End:
        setValue(m_maximum);
        return;
    default:
        // The base class ignores the event, so keys not used here, such as Return with nothing
        // typed, reach the parent.
        QWidget::keyPressEvent(event);
    }
}

void KitStepper::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    QPainter painter(this);
    const bool focused = hasFocus();
    const QRectF box(0, 0, valueBoxWidth(), controlHeight);
    KitBezel::paint(painter, box, cornerRadius, appearance, {false, focused, isEnabled()});
    const QRectF buttons(decreaseRect().united(increaseRect()));
    KitBezel::paint(painter, buttons, cornerRadius, appearance, {false, false, isEnabled()});
    if (m_pressed != 0) {
        painter.save();
        // The whole two-button bezel is painted again as pressed but clipped to one half, so the
        // outer corners stay rounded and the middle edge straight.
        painter.setClipRect(m_pressed < 0 ? decreaseRect() : increaseRect());
        KitBezel::paint(painter, buttons, cornerRadius, appearance, {true, false, isEnabled()});
        painter.restore();
    }
    if (!isEnabled())
        painter.setOpacity(KitBezel::disabledOpacity);
    QPen divider(KitBezel::border().resolve(appearance));
    divider.setWidthF(1);
    painter.setPen(divider);
    // QRect::right() is the last pixel inside, so adding 1 gives the edge the two buttons share.
    const qreal middle = decreaseRect().right() + 1;
    painter.drawLine(QPointF(middle, 5), QPointF(middle, controlHeight - 5));

    painter.setFont(font());
    painter.setPen(KitSystemColors::label().resolve(appearance));
    painter.drawText(box.adjusted(padding, 0, -padding, 0), Qt::AlignRight | Qt::AlignVCenter, valueText());

    const qreal opacity = painter.opacity();
    const auto symbol = [&](const QRect& area, QStringView name, bool available) {
        // Opacity is set from the saved base each time, so dimming the minus at its bound doesn't
        // carry over to the plus.
        painter.setOpacity(opacity * (available ? 1.0 : KitBezel::disabledOpacity));
        KitSymbols::paint(painter, QRectF(area), name, 11, KitSystemColors::label().resolve(appearance));
    };
    symbol(decreaseRect(), u"minus", m_value > m_minimum);
    symbol(increaseRect(), u"plus", m_value < m_maximum);
}

} // namespace talvorn
