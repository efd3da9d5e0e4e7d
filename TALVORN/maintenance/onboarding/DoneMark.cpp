/*
 * Paints a check mark on a gradient disc under a pulsing halo. The first show event starts two
 * animations through short timers; their valueChanged handlers store the progress in m_drawn and
 * m_pulse and ask for a repaint, and paintEvent derives the whole picture from those two numbers.
 * Hiding the widget pauses a running pulse, and a later show resumes it.
 */
#include "TALVORN/maintenance/onboarding/DoneMark.h"

#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace talvorn {

namespace {

const QColor green(52, 198, 107);
const QColor teal(18, 165, 160);

} // namespace

DoneMark::DoneMark(std::function<bool()> reduceMotion, QWidget* parent)
    : QWidget(parent)
    , m_reduceMotion(std::move(reduceMotion)) {
    setFixedSize(side);
    setAccessibleName({});
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A spring that overshoots a little, as the disc pops in.
    m_drawing.setStartValue(0.0);
    m_drawing.setEndValue(1.0);
    m_drawing.setDuration(600);
    m_drawing.setEasingCurve(QEasingCurve(QEasingCurve::OutBack));
    connect(&m_drawing, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_drawn = value.toReal();
        update();
    });
    m_pulsing.setStartValue(0.0);
    m_pulsing.setEndValue(1.0);
    m_pulsing.setDuration(1600);
    m_pulsing.setEasingCurve(QEasingCurve::OutCubic);
    m_pulsing.setLoopCount(pulses);
    connect(&m_pulsing, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pulse = value.toReal();
        update();
    });
}

void DoneMark::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // exchange returns the old flag, so the first show goes on to start the animations, while
    // later shows do no more than resume a paused pulse.
    if (std::exchange(m_started, true)) {
        if (m_pulsing.state() == QAbstractAnimation::Paused)
            m_pulsing.resume();
        return;
    }
    // An empty callback counts as motion being allowed. With motion reduced neither timer is set,
    // so m_pulse stays 0 and the halo keeps its resting size and tint.
    if (m_reduceMotion && m_reduceMotion()) {
        m_drawn = 1;
        update();
        return;
    }
    QTimer::singleShot(150, this, [this] { m_drawing.start(); });
    QTimer::singleShot(600, this, [this] {
        if (isVisible())
            m_pulsing.start();
    });
}

void DoneMark::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (m_pulsing.state() == QAbstractAnimation::Running)
        m_pulsing.pause();
}

void DoneMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(rect());
    const QPointF centre = frame.center();
    // The halo.
    const qreal haloScale = 1 + 0.25 * m_pulse;
    // At m_pulse 0.5 the halo is 1.125 times its resting size with alpha 0.075; at 1 it is fully
    // transparent, so it leaves no trace after the last loop.
    QColor halo = green;
    halo.setAlphaF(0.15f * float(1 - m_pulse));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    painter.drawEllipse(centre, frame.width() / 2 * haloScale, frame.height() / 2 * haloScale);
    // The disc, from 60 % to its full 96 points (past it a moment while it springs).
    const qreal discScale = 0.6 + 0.4 * m_drawn;
    // The radius goes from 28.8 at m_drawn 0 to 48 at 1; an overshoot to 1.1 gives 49.92.
    const qreal radius = 48 * discScale;
    QLinearGradient fill(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    fill.setColorAt(0, green);
    fill.setColorAt(1, teal);
    QColor shadow = green;
    shadow.setAlphaF(0.25f);
    painter.setBrush(shadow);
    painter.drawEllipse(centre + QPointF(0, 8), radius, radius);
    painter.setBrush(fill);
    painter.drawEllipse(centre, radius, radius);
    // The check, drawn from its first point as far as `drawn` has come.
    QPainterPath check;
    const QPointF origin = centre - QPointF(60, 60);
    check.moveTo(origin + QPointF(40, 62));
    check.lineTo(origin + QPointF(54, 76));
    check.lineTo(origin + QPointF(82, 46));
    // OutBack carries m_drawn above 1 for a moment, but pointAtPercent takes only 0 to 1: the
    // check uses this clamped copy, the disc the raw value.
    const qreal shown = std::clamp(m_drawn, 0.0, 1.0);
    if (shown > 0) {
        QPen pen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        pen.setMiterLimit(10);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath part;
        const qreal length = check.length();
        part.moveTo(check.pointAtPercent(0));
        for (int step = 1; step <= 40; ++step) {
            const qreal at = shown * step / 40;
            // Samples are spaced evenly by length; with shown at 0.5 the last one lies halfway
            // along the check.
            part.lineTo(check.pointAtPercent(check.percentAtLength(length * at)));
        }
        painter.drawPath(part);
    }
}

} // namespace talvorn
