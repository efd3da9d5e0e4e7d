#include "TALVORN/shell/model/IslandTimerInput.h"

namespace talvorn {

IslandTimer islandTimerOf(const TimerRun& run, const QDateTime& now) {
    IslandTimer timer;
    switch (run.mode) {
    case TimerMode::countdown:
        timer.title = QStringLiteral("Timer");
        break;
    case TimerMode::stopwatch:
        timer.title = QStringLiteral("Stopwatch");
        break;
    case TimerMode::focus:
        timer.title = run.phase == FocusPhase::shortBreak  ? QStringLiteral("Break")
                      : run.phase == FocusPhase::longBreak ? QStringLiteral("Long Break")
                                                           : QStringLiteral("Focus");
        break;
    }
    timer.paused = run.isPaused();
    if (timer.paused)
        timer.title += QStringLiteral(" \u00b7 paused");
    if (run.mode == TimerMode::stopwatch) {
        timer.shortText = formatMinutesSeconds(run.shownSeconds(now));
    } else {
        // A paused part keeps what it showed; a running one counts to its end, and past it shows the overrun.
        timer.shortText = formatRoundedClock(run.remaining(now).value_or(0));
    }
    return timer;
}

} // namespace talvorn
