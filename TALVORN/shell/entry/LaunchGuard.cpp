/*
 * Chooses between a normal start and safe mode, using a counter in the defaults that begin()
 * raises at launch and clear() removes. begin() gathers the inputs, and decide() judges them
 * without touching any stored state. The value judged is the one read before the raise, so it
 * speaks of earlier launches and not of the current one. Later, clearAfterStartup() arranges for
 * the counter to go once the launch has lasted long enough.
 */
#include "TALVORN/shell/entry/LaunchGuard.h"

#include "TALVORN/shell/entry/ContinuousTimer.h"
#include "TALVORN/shell/entry/InterruptedImport.h"
#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/maintenance/update/HangWatchdog.h"
#include "platform/defaults/Defaults.h"
#include "platform/keyboard/KeyboardState.h"

#include <algorithm>

namespace talvorn {

// Does nothing without defaults, whereas raiseCounter() needs them set.
void LaunchGuard::clear() const {
    if (defaults)
        defaults->remove(counterKey);
}

qint64 LaunchGuard::raiseCounter() const {
    const qint64 stored = defaults->integer(counterKey).value_or(0);
    // Clamping before the addition turns a negative value into 0 and keeps a huge one from
    // overflowing: -5 is written back as 1, and 99 or more as 100. The caller still gets the value
    // as it was stored.
    defaults->setValue(counterKey, std::clamp<qint64>(stored, 0, largestCount) + 1);
    return stored;
}

void LaunchGuard::clearAfterStartup(ContinuousTimer& timer, HangWatchdog& watchdog) const {
    // The guard is copied into the callback, so its share of the defaults stays alive even if this
    // object is gone when the timer fires.
    timer.start(completionDelay, [guard = *this, &watchdog] {
        guard.clear();
        watchdog.finishLaunching();
    });
}

std::optional<SafeModeReason> LaunchGuard::decide(const QStringList& arguments, bool shiftHeld,
                                                  const std::optional<HangRecord>& hang, qint64 stored) {
    if (arguments.contains(safeModeArgument) || shiftHeld)
        return SafeModeReason{SafeModeReason::Kind::requested, 0, {}, std::nullopt};
    // With a start-up hang on record, one unfinished launch is enough. A stored 0 means no
    // unfinished launch is counted, so the hang alone does not force safe mode.
    if (hang && !hang->recovered && hang->duringLaunch && stored >= 1) {
        const std::optional<TalvornModule> module =
            hang->moduleID ? moduleFromCode(*hang->moduleID) : std::nullopt;
        return SafeModeReason{SafeModeReason::Kind::stoppedResponding, 0, hang->part, module};
    }
    // After two crashed starts the third gets here: the first read 0 and wrote 1, the second read
    // 1 and wrote 2, and the third reads 2.
    if (stored >= 2)
        return SafeModeReason{SafeModeReason::Kind::unfinishedLaunches,
                              int(std::clamp<qint64>(stored, 0, largestCount)),
                              {},
                              std::nullopt};
    return std::nullopt;
}

std::optional<SafeModeReason> LaunchGuard::begin(const std::shared_ptr<platform::Defaults>& defaults,
                                                 const QStringList& arguments,
                                                 const platform::KeyboardState& keyboard,
                                                 HangWatchdog& watchdog,
                                                 const ConfigurationFileStore& store) {
    const std::optional<HangRecord> hang = HangWatchdog::takeOpenRecord(*defaults);
    const bool shiftHeld = keyboard.isShiftHeld();
    // Raised before the import below, so a crash while importing also counts as an unfinished
    // launch.
    const qint64 stored = LaunchGuard{defaults}.raiseCounter();
    const std::optional<SafeModeReason> reason = decide(arguments, shiftHeld, hang, stored);
    // An interrupted import replaces the whole domain: it completes or rolls back before the watchdog
    // may write, so it can never overwrite a hang record. Started only now also keeps the decision
    // clear of the watchdog's writes.
    if (!reason)
        completeInterruptedImport(*defaults, store, &ConfigurationMutation::validateChanges);
    // Runs in safe mode too, so a hang there is also watched for.
    watchdog.start(defaults);
    return reason;
}

} // namespace talvorn
