#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingSlide.h"

namespace talvorn {

// The first slide: what TALVORN is and where its tools live.
class WelcomeSlide final : public OnboardingSlide {
    Q_OBJECT

public:
    explicit WelcomeSlide(const OnboardingDependencies& dependencies, QWidget* parent = nullptr);
};

} // namespace talvorn
