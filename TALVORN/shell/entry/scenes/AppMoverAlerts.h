#pragma once

#include "TALVORN/shell/entry/scenes/AppMover.h"

namespace talvorn {

// The mover's two modal alerts as message boxes: the offer, with its "Don't ask again" checkbox when
// asked for, and the failure. Main thread only.
class AppMoverAlerts final : public AppMover::Prompter {
public:
    AppMover::Answer ask(const AppMover::Question& question) override;
    void showFailure(const QString& message, const QString& informativeText) override;
};

} // namespace talvorn
