#pragma once

#include "TALVORN/power/sleep/SleepBlocker.h"
#include "TALVORN/power/sleep/SleepBlockerReadError.h"

#include <QFuture>
#include <QList>
#include <atomic>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn {

namespace platform {
class PowerAssertions;
} // namespace platform

using SleepBlockerResult = std::expected<QList<SleepBlocker>, SleepBlockerReadError>;

// Takes one snapshot of the locks against sleep that processes hold. Holds no state: every read asks
// the system anew, on the thread pool, so the main thread never waits for the system's answer.
class SleepBlockerReader final {
public:
    static constexpr int blockerLimit = 256;
    static constexpr int typeLimit = 120;
    static constexpr int reasonLimit = 240;

    explicit SleepBlockerReader(std::shared_ptr<const platform::PowerAssertions> assertions);

    // Runs `snapshot` in the background; setting `cancelled` ends it with the cancellation before the
    // next process is looked at.
    QFuture<SleepBlockerResult> read(std::shared_ptr<std::atomic<bool>> cancelled) const;

    // Ordered by pid, then by position within the process (positions count skipped locks too); locks no
    // longer held and those without a type are left out; at most 256.
    static SleepBlockerResult snapshot(const platform::PowerAssertions& assertions,
                                       const std::function<bool()>& cancelled);

private:
    std::shared_ptr<const platform::PowerAssertions> m_assertions;
};

} // namespace talvorn
