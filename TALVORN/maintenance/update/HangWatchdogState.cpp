/*
 * Decides, from times handed in by the caller, when the main thread counts as hung and what should
 * be stored about it. A tick opens a hang record or refreshes the open one; an answer closes it
 * and starts the silence from zero. Both work on the same fields and nothing here locks, so calls
 * must not overlap.
 */
#include "TALVORN/maintenance/update/HangWatchdogState.h"

#include <cmath>

namespace talvorn {

namespace {

const QString startingStep = QStringLiteral("Starting TALVORN");
const QString runningStep = QStringLiteral("Running");

} // namespace

HangWatchdogState::TickOutcome HangWatchdogState::tick(double now, double gap, const std::function<bool()>& traced,
                                                       const QDateTime& wallNow, const Timing& timing) {
    TickOutcome outcome;
    // Read before the flag is set: after one unanswered ping no more are asked for, so they cannot
    // pile up in the main thread's queue.
    outcome.postPing = !waiting;
    waiting = true;

    // A late tick (the machine was busy or asleep), a debugger, or the time right after a wake say
    // nothing about the main thread: the silence starts again.
    if (gap > timing.lateTick || quietUntil > now) {
        lastAnswer = now;
        return outcome;
    }
    const double silence = now - lastAnswer;
    if (silence < timing.threshold)
        return outcome;
    if (traced()) {
        lastAnswer = now;
        return outcome;
    }

    if (!stuckSince) {
        // Dated from the last answer, not from this tick: with answers at 100 and 110 the hang
        // closes at 10.0 seconds, whichever tick found it.
        stuckSince = lastAnswer;
        ++hangCount;
    }
    HangRecord record;
    if (open) {
        // Part, module and date stay as they were at detection; only the length is refreshed.
        record = *open;
    } else {
        record.part = part;
        record.moduleID = moduleID;
        record.duringLaunch = launching;
        record.detected = wallNow.addMSecs(-qint64(std::llround(silence * 1000.0)));
        record.recovered = false;
    }
    record.seconds = roundedSeconds(silence);
    open = record;
    outcome.write = Write{Write::Kind::open, record, hangCount};
    return outcome;
}

std::optional<HangWatchdogState::Write> HangWatchdogState::answer(double now) {
    waiting = false;
    std::optional<Write> write;
    if (open && stuckSince) {
        HangRecord record = *open;
        record.seconds = roundedSeconds(now - *stuckSince);
        record.recovered = true;
        write = Write{Write::Kind::close, record, hangCount};
    }
    lastAnswer = now;
    stuckSince.reset();
    open.reset();
    return write;
}

void HangWatchdogState::wake(double now, const Timing& timing) {
    quietUntil = now + timing.quietAfterWake;
    lastAnswer = now;
}

void HangWatchdogState::setStep(const QString& step, const std::optional<QString>& module) {
    part = step;
    moduleID = module;
}

void HangWatchdogState::clearStep() {
    part = launching ? startingStep : runningStep;
    moduleID.reset();
}

void HangWatchdogState::finishLaunching() {
    launching = false;
    if (!moduleID)
        part = runningStep;
}

double HangWatchdogState::roundedSeconds(double seconds) {
    return std::round(seconds * 10.0) / 10.0;
}

} // namespace talvorn
