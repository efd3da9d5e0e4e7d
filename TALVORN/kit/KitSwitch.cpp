#include "TALVORN/kit/KitSwitch.h"

#include "TALVORN/kit/KitAccessibleWindows.h"
#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/KitFocusRing.h"
#include "TALVORN/kit/KitShapes.h"
#include "TALVORN/kit/V3Motion.h"
#include "TALVORN/kit/V3Palette.h"
#include "platform/appearance/Appearance.h"

#include <QAccessible>
#include <QPainter>

namespace talvorn {

KitSwitch::KitSwitch(Size size, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size) {
    // Before anything that announces a change: the first announcement makes the interface.
    KitAccessibleWindows::readAsDrawnButton(*this);
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    KitFocusRing::setCornerRadius(*this, KitFocusRing::capsuleRadius);
    setCursor(Qt::PointingHandCursor);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toReal();
        update();
    });
    connect(this, &QAbstractButton::toggled, this, &KitSwitch::slide);
}

QSize KitSwitch::sizeHint() const {
    return m_size == Size::regular ? QSize(38, 22) : QSize(30, 18);
}

bool KitSwitch::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

void KitSwitch::checkStateSet() {
    QAbstractButton::checkStateSet();
    // A page that follows its setting sets the switch quietly, under a signal blocker, so the toggle
    // that slides the knob never comes: the knob takes the state at once, or the switch would be
    // drawn off while it is on, and a click meant to turn it on would turn it off.
    if (signalsBlocked() && !qFuzzyCompare(m_position, isChecked() ? 1.0 : 0.0)) {
        m_animation.stop();
        m_position = isChecked() ? 1.0 : 0.0;
        update();
    }
}

void KitSwitch::slide(bool on) {
    const qreal target = on ? 1.0 : 0.0;
    m_animation.stop();
    if (!isVisible() || KitEnvironment::appearance(this).reduceMotion) {
        m_position = target;
        update();
        return;
    }
    V3Motion::configure(m_animation, V3Motion::quick(), false);
    m_animation.setStartValue(m_position);
    m_animation.setEndValue(target);
    m_animation.start();
}

void KitSwitch::paintEvent(QPaintEvent*) {
    const platform::AppearanceState appearance = KitEnvironment::appearance(this);
    const bool dark = appearance.colorScheme == platform::ColorScheme::dark;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.5);

    const QSizeF size = sizeHint();
    const QRectF track(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size);
    QColor off = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    off.setAlphaF(appearance.increasedContrast ? 0.3f : dark ? 0.16f : 0.09f);
    QColor on = V3Palette::accent().resolve(appearance);
    QColor fill;
    fill.setRgbF(off.redF() + (on.redF() - off.redF()) * m_position,
                 off.greenF() + (on.greenF() - off.greenF()) * m_position,
                 off.blueF() + (on.blueF() - off.blueF()) * m_position,
                 off.alphaF() + (on.alphaF() - off.alphaF()) * m_position);
    painter.fillPath(KitShapes::capsule(track), fill);

    const qreal inset = 2;
    const qreal knob = track.height() - 2 * inset;
    const qreal x = track.left() + inset + (track.width() - 2 * inset - knob) * m_position;
    const QRectF knobRect(x, track.top() + inset, knob, knob);
    QColor edge(0, 0, 0);
    edge.setAlphaF(0.18f);
    painter.setPen(QPen(edge, 0.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(knobRect);
}

} // namespace talvorn
