#pragma once

#include "platform/processes/ProcessLauncher.h"

namespace talvorn::platform {

// posix_spawn with its own session (POSIX_SPAWN_SETSID), /dev/null on 0, 1 and 2, every descriptor
// from 3 on closed, default signal handling and an empty signal mask, and the current environment.
// A reaper thread collects each child's exit so that no zombie stays behind while we run.
class ProcessLauncherPosix final : public ProcessLauncher {
public:
    ProcessLauncherPosix() = default;

    std::expected<qint64, PlatformError> spawnDetached(const QString& program,
                                                       const QStringList& arguments,
                                                       const QString& workingDirectory = {}) override;
};

} // namespace talvorn::platform
