#pragma once

#include "platform/processes/ProcessHandles.h"

namespace talvorn::platform {

// Handles are pidfds: the kernel ties one to the process it was opened for, so a signal sent through
// it can reach no later process that happens to reuse the pid (pidfd_send_signal fails instead).
class ProcessHandlesPidfd final : public ProcessHandles {
public:
    std::expected<std::unique_ptr<Handle>, PlatformError> open(qint64 pid) override;
};

} // namespace talvorn::platform
