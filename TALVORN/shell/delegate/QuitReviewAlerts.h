#pragma once

#include "TALVORN/shell/delegate/QuitReview.h"

#include <memory>

class QMessageBox;

namespace talvorn {

// The review's alerts as modal message boxes: the cancel button first and default, then the retry
// button where there is one, then the quit button. Main thread only.
class QuitReviewAlerts final : public QuitReview::Prompter {
public:
    bool confirmQuit(const QuitReview::Alert& alert) override;
    Choice choose(const QuitReview::Alert& alert) override;

    // The message box for one alert, not yet shown.
    static std::unique_ptr<QMessageBox> makeBox(const QuitReview::Alert& alert);
};

} // namespace talvorn
