/*
 * Scales and fades a button at paint time through a graphics effect, leaving its layout untouched.
 * Presses and releases run follow(), which animates m_scale towards targetScale(); each step asks
 * for a repaint, and draw() applies the current scale and opacity.
 */
#include "TALVORN/kit/V2PressStyle.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>

namespace talvorn {

V2PressStyle* V2PressStyle::apply(QAbstractButton* button) {
    auto* style = new V2PressStyle(button);
    // A widget holds one graphics effect: this call hands it the ownership and deletes an effect
    // set before.
    button->setGraphicsEffect(style);
    return style;
}

V2PressStyle::V2PressStyle(QAbstractButton* button)
    : QGraphicsEffect(button)
    , m_button(button) {
    m_animation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_scale = value.toReal();
        update();
    });
    connect(button, &QAbstractButton::pressed, this, &V2PressStyle::follow);
    connect(button, &QAbstractButton::released, this, &V2PressStyle::follow);
    button->installEventFilter(this);
}

qreal V2PressStyle::targetScale() const {
    const bool reduceMotion = KitEnvironment::appearance(m_button).reduceMotion;
    return m_button->isDown() && !reduceMotion ? pressedScale : 1.0;
}

qreal V2PressStyle::opacity() const {
    return m_button->isEnabled() ? 1.0 : disabledOpacity;
}

void V2PressStyle::follow() {
    const qreal target = targetScale();
    // Stopping first and starting from the drawn scale avoids a jump: a release at 0.98 eases from
    // 0.98 to 1, not from 0.97.
    m_animation.stop();
    if (KitEnvironment::appearance(m_button).reduceMotion || target == m_scale) {
        m_scale = target;
        update();
        return;
    }
    m_animation.setDuration(pressDurationMs);
    m_animation.setStartValue(m_scale);
    m_animation.setEndValue(target);
    m_animation.start();
}

bool V2PressStyle::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_button && event->type() == QEvent::EnabledChange)
        update();
    // False lets the button handle the event itself as well.
    return false;
}

void V2PressStyle::draw(QPainter* painter) {
    const qreal fade = opacity();
    if (m_scale == 1.0 && fade == 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap source = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (source.isNull())
        return;
    // The pixmap counts device pixels: at a ratio of 2, 200 by 80 pixels cover 100 by 40 points.
    const QRectF bounds(offset, source.deviceIndependentSize());
    painter->save();
    painter->setOpacity(painter->opacity() * fade);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Moving the centre to the origin around the scaling keeps it fixed: a width of 100 shrinks to
    // 97, 1.5 from each side.
    painter->translate(bounds.center());
    painter->scale(m_scale, m_scale);
    painter->translate(-bounds.center());
    painter->drawPixmap(offset, source);
    painter->restore();
}

} // namespace talvorn
