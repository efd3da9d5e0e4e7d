#pragma once

#include "TALVORN/shell/entry/SafeModeReason.h"
#include "TALVORN/maintenance/update/HangRecord.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <memory>
#include <optional>

namespace talvorn {

class ConfigurationFileStore;
class ContinuousTimer;
class HangWatchdog;

namespace platform {
class Defaults;
class KeyboardState;
} // namespace platform

// Keeps a start that crashes or hangs from repeating itself forever: counts the launches that did
// not last 60 seconds or quit normally under "talvorn.unfinishedLaunches.v1", and decides from that,
// the previous launch's hang and the user's request whether this launch runs in safe mode.
struct LaunchGuard {
    static inline const QString counterKey = QStringLiteral("talvorn.unfinishedLaunches.v1");
    static inline const QString safeModeArgument = QStringLiteral("--safe-mode");
    static constexpr qint64 largestCount = 99;
    static constexpr std::chrono::seconds completionDelay{60};

    // The defaults that hold the counter.
    std::shared_ptr<platform::Defaults> defaults;

    // The launch finished (or the application quits normally): the counter goes. Removed, never
    // set to 0.
    void clear() const;

    // Reads the counter and at once writes it back as the value clamped to 0...99, plus one, so a
    // crash or hang from here on is counted. Answers the value read (0 when absent or unreadable).
    qint64 raiseCounter() const;

    // The launch-completion task: once the continuous clock has counted 60 seconds, removes the
    // counter and ends the watchdog's launch phase. The timer and the watchdog must outlive it.
    void clearAfterStartup(ContinuousTimer& timer, HangWatchdog& watchdog) const;

    // The decision, first match wins: the whole argument "--safe-mode" or Shift held; a hang of the
    // previous launch's start-up that never recovered, with `stored` at least 1; `stored` at least 2.
    // `stored` is the counter as read; the count in the reason is clamped to 99.
    static std::optional<SafeModeReason> decide(const QStringList& arguments, bool shiftHeld,
                                                const std::optional<HangRecord>& hang, qint64 stored);

    // Everything a launch does before the settings store and the model exist, in this order: takes
    // the previous launch's open hang record, reads the arguments and Shift, raises the counter,
    // decides, only on a normal start completes (or rolls back) an interrupted settings import from
    // `store`, and then starts the watchdog. Answers the reason. Main thread.
    static std::optional<SafeModeReason> begin(const std::shared_ptr<platform::Defaults>& defaults,
                                               const QStringList& arguments,
                                               const platform::KeyboardState& keyboard,
                                               HangWatchdog& watchdog, const ConfigurationFileStore& store);
};

} // namespace talvorn
