#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <array>

namespace talvorn {

// The five slides of the tour, in their order.
enum class OnboardingStep { welcome = 0, preset, essentials, more, done };

inline constexpr std::array allOnboardingSteps{OnboardingStep::welcome, OnboardingStep::preset,
                                               OnboardingStep::essentials, OnboardingStep::more,
                                               OnboardingStep::done};

// The step dot's title.
QString onboardingStepTitle(OnboardingStep step);
// The two accent colours that tint the backdrop, the primary button and the current dot.
QList<QColor> onboardingStepColors(OnboardingStep step);

} // namespace talvorn
