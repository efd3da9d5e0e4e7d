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

// Keeps what waits in `asideFolder` at an end the quit routine never saw: the display going away, which
// Qt answers with exit(), or a session's end that stops the event loop itself. Nothing is kept once the
// user chose to lose it or nothing waits; it holds until `unsaved` is destroyed, for one list at a time.
void keepAsideAtAnyEnd(UnsavedWork& unsaved, QString asideFolder);

} // namespace talvorn
