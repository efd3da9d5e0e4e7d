/*
 * Gives a tour slide its two shared behaviours: refreshing when module states or the observed
 * dependencies change, and fading its items in the first time it is shown. Widgets are registered
 * with rise() beforehand, since the animation is built from that list once.
 */
#include "TALVORN/maintenance/onboarding/OnboardingSlide.h"

#include "TALVORN/kit/KitEnvironment.h"
#include "platform/appearance/Appearance.h"
#include "TALVORN/vocabulary/ModuleDirectory.h"

#include <QGraphicsOpacityEffect>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace talvorn {

OnboardingSlide::OnboardingSlide(const OnboardingDependencies& dependencies, QWidget* parent)
    : QWidget(parent)
    , m_dependencies(dependencies) {
    connect(&dependencies.modules, &ModuleDirectory::moduleStatesChanged, this, [this] { refresh(); });
    if (dependencies.observe)
        dependencies.observe(this, [this] { refresh(); });
}

OnboardingSlide::~OnboardingSlide() = default;

bool OnboardingSlide::reduceMotion() const {
    // An answer from the dependencies takes precedence over the appearance's setting.
    if (m_dependencies.reduceMotion)
        return m_dependencies.reduceMotion();
    return KitEnvironment::appearance(this).reduceMotion;
}

void OnboardingSlide::rise(QWidget* widget, int order) {
    m_risers.append({widget, order});
}

void OnboardingSlide::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows leave the items in place instead of replaying the fade.
    if (m_risen)
        return;
    m_risen = true;
    const bool still = reduceMotion();
    m_rising = new QParallelAnimationGroup(this);
    for (const Riser& riser : std::as_const(m_risers)) {
        if (!riser.widget)
            continue;
        auto* effect = new QGraphicsOpacityEffect(riser.widget);
        // Hides the item during its pause, before the fade sets any value.
        effect->setOpacity(0);
        riser.widget->setGraphicsEffect(effect);
        auto* sequence = new QSequentialAnimationGroup;
        // Order 2 waits riseDelay plus two staggers; with reduced motion all items fade together,
        // in 200 ms.
        if (!still)
            sequence->addPause(riseDelay + riseStagger * riser.order);
        auto* fade = new QPropertyAnimation(effect, "opacity");
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setDuration(still ? 200 : 450);
        fade->setEasingCurve(QEasingCurve::OutCubic);
        sequence->addAnimation(fade);
        m_rising->addAnimation(sequence);
        // Once in place the item draws without the effect, which would otherwise cache it as a pixmap.
        connect(sequence, &QAbstractAnimation::finished, riser.widget, [widget = riser.widget] {
            if (widget)
                widget->setGraphicsEffect(nullptr);
        });
    }
    m_rising->start();
}

} // namespace talvorn
