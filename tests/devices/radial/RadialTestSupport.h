#pragma once

#include "TALVORN/devices/radial/RadialController.h"

namespace talvorn::testing {

// A controller's dependencies for tests: the fakes given, a 1280 × 800 screen, no registry, no steps
// and no ring window.
inline RadialController::Dependencies radialTestDependencies(platform::Defaults& defaults,
                                                             platform::GlobalInput& input) {
    return RadialController::Dependencies{
        .defaults = defaults,
        .input = &input,
        .registry = nullptr,
        .frontApplication = {},
        .visibleFrame = [](QPoint) { return QRect(0, 0, 1280, 800); },
        .overlay = nullptr,
        .steps = {},
        .applicationIcon = {},
        .applicationName = {},
        .showsPanel = false,
    };
}

} // namespace talvorn::testing
