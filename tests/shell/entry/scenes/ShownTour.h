#pragma once

#include "TALVORN/maintenance/onboarding/OnboardingStep.h"
#include "TALVORN/maintenance/onboarding/OnboardingView.h"
#include "TALVORN/shell/entry/scenes/SceneBridge.h"

#include <QWidget>
#include <memory>

namespace talvorn::testing {

// The tour as the program builds it, shown off screen, read one slide at a time.
struct ShownTour {
    SceneBridge bridge;
    std::unique_ptr<QWidget> built;
    OnboardingView* view = nullptr;
    explicit ShownTour(AppModel& model)
        : built(makeOnboardingView(model, bridge)), view(qobject_cast<OnboardingView*>(built.get())) {
        built->setAttribute(Qt::WA_DontShowOnScreen);
        built->show();
    }
    template <typename Slide>
    Slide* at(OnboardingStep step) {
        view->go(int(step));
        return qobject_cast<Slide*>(view->slide());
    }
};

} // namespace talvorn::testing
