#pragma once

#include "TALVORN/shell/delegate/QuitCoordinator.h"

#include <QString>

namespace talvorn {

class QuitReview;
class UnsavedWork;

// The quit's hold on the list of unsaved work: what waits is tried once more, then asked about in the
// review's alert ("Try Again", "Quit and Lose Them", "Keep Running"); a quit nobody can answer keeps
// it in `asideFolder` for the next start (nowhere when empty). Both referents must outlive the check.
QuitCoordinator::UnsavedCheck quitUnsavedCheck(UnsavedWork& unsaved, QuitReview& review, QString asideFolder);

} // namespace talvorn
