#pragma once

#include "TALVORN/power/keepawake/AwakeProcess.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace talvorn {

namespace platform {
class UserProcesses;
} // namespace platform

// Reads the current user's live processes. Holds no state; the reads block, so callers run them off the
// main thread (any thread may call).
class AwakeProcessReader final {
public:
    static constexpr qsizetype mostProcesses = 16'384;

    explicit AwakeProcessReader(std::shared_ptr<const platform::UserProcesses> processes);

    // The user's live processes other than this one, sorted by name as a file manager sorts names
    // (numbers by value), equal names by pid. None when `isCancelled` said so at some check.
    std::optional<QList<AwakeProcess>> runningProcesses(const std::function<bool()>& isCancelled = {}) const;
    // Nothing for a process of another user, one that exited (even if not yet collected) or has no
    // readable name.
    std::optional<AwakeProcess> readProcess(qint64 pid) const;

private:
    std::shared_ptr<const platform::UserProcesses> m_processes;
};

} // namespace talvorn
