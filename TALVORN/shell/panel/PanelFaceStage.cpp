/*
 * Swaps one full-size child widget for another, sliding and fading both from a single animation.
 * present() ends a running transition, installs the new face, and either drops the old one at once
 * or keeps it in m_leaving. Each animation value then goes through place(), and finish() deletes
 * the old face and removes the new one's opacity effect. m_leaving and m_direction matter only
 * while a transition plays.
 */
#include "TALVORN/shell/panel/PanelFaceStage.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "TALVORN/kit/V3Motion.h"
#include "platform/appearance/Appearance.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace talvorn {

namespace {

void setOpacity(QWidget* face, qreal opacity) {
    if (!face)
        return;
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(face->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect;
        face->setGraphicsEffect(effect);
    }
    // The spring can pass 1: a progress of 1.05 would give the old face -0.05, which is drawn as
    // 0.
    effect->setOpacity(std::clamp(opacity, 0.0, 1.0));
}

} // namespace

PanelFaceStage::PanelFaceStage(QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    m_animation.setStartValue(0.0);
    m_animation.setEndValue(1.0);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { place(value.toReal()); });
    connect(&m_animation, &QVariantAnimation::finished, this, &PanelFaceStage::finish);
}

PanelFaceStage::~PanelFaceStage() {
    // The faces go with the stage; nothing may be placed while they do.
    m_animation.disconnect(this);
    m_animation.stop();
}

void PanelFaceStage::present(QWidget* face, Edge from) {
    if (isTransitioning()) {
        m_animation.stop();
        // stop() before the end does not emit finished(), so the cleanup is called here; otherwise
        // the earlier leaving face would stay behind once m_leaving is overwritten.
        finish();
    }
    QWidget* old = m_face;
    m_face = face;
    face->setParent(this);
    face->setGeometry(rect());
    // setParent() hides a widget, so the face has to be shown again.
    face->show();
    updateGeometry();
    if (!old)
        return;

    const bool animate = from != Edge::none && isVisible();
    if (!animate) {
        // The old face may hold the button whose click led here.
        old->hide();
        old->deleteLater();
        return;
    }
    // The keys follow the face the user now looks at.
    if (old->isAncestorOf(QApplication::focusWidget()))
        setFocus();
    m_leaving = old;
    m_leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    const bool reduceMotion = KitEnvironment::appearance(this).reduceMotion;
    // Trailing means right only in a left-to-right layout; in a right-to-left one true != true
    // gives false, and the face comes from the left.
    const bool fromRight = (from == Edge::trailing) != isRightToLeft();
    m_direction = reduceMotion ? 0 : (fromRight ? 1 : -1);
    V3Motion::configure(m_animation, reduceMotion ? V3Motion::quick() : V3Motion::spring(), false);
    // Puts both faces at their starting places before the animation runs, so the new one does not
    // flash at full opacity.
    place(0);
    m_animation.start();
}

qreal PanelFaceStage::opacityOf(const QWidget* face) {
    const auto* effect = face ? qobject_cast<const QGraphicsOpacityEffect*>(face->graphicsEffect()) : nullptr;
    return effect ? effect->opacity() : 1.0;
}

QSize PanelFaceStage::sizeHint() const {
    return m_face ? m_face->sizeHint() : QSize();
}

QSize PanelFaceStage::minimumSizeHint() const {
    return m_face ? m_face->minimumSizeHint() : QSize();
}

void PanelFaceStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize during a transition keeps its progress and scales the offsets to the new width.
    place(isTransitioning() ? m_animation.currentValue().toReal() : 1.0);
}

void PanelFaceStage::place(qreal progress) {
    // With a width of 300, direction 1 and progress 0.25, the new face is at 225 and the old one
    // at -75: they stay one width apart.
    const int travel = width() * m_direction;
    if (m_face) {
        const int x = m_leaving ? int(std::lround(travel * (1 - progress))) : 0;
        m_face->setGeometry(x, 0, width(), height());
        if (m_leaving)
            setOpacity(m_face, progress);
    }
    if (m_leaving) {
        m_leaving->setGeometry(int(std::lround(-travel * progress)), 0, width(), height());
        setOpacity(m_leaving, 1 - progress);
    }
}

void PanelFaceStage::finish() {
    const bool hadLeaving = m_leaving;
    if (m_leaving) {
        m_leaving->hide();
        m_leaving->deleteLater();
        m_leaving = nullptr;
    }
    if (m_face) {
        // Setting null also deletes the effect, so opacityOf() gives 1 again.
        m_face->setGraphicsEffect(nullptr);
        m_face->setGeometry(rect());
    }
    m_direction = 0;
    if (hadLeaving) {
        updateGeometry();
        emit transitionFinished();
    }
}

} // namespace talvorn
