#pragma once

#include "platform/power/ProcessExits.h"

namespace talvorn::platform {

// A pidfd per watched process (pidfd_open), which the kernel makes readable when the process exits,
// watched by the event loop. Nothing polls.
class ProcessExitsPidfd final : public ProcessExits {
public:
    std::expected<std::unique_ptr<Watch>, PlatformError> watch(qint64 pid, std::function<void()> exited) override;
};

} // namespace talvorn::platform
