#pragma once

#include "platform/PlatformError.h"

#include <QtGlobal>
#include <expected>
#include <functional>
#include <memory>

namespace talvorn::platform {

// Tells when a process exits. Main thread only: the exit is reported on the main thread, once.
class ProcessExits {
public:
    // Watching ends when this goes.
    class Watch {
    public:
        virtual ~Watch() = default;
    };

    virtual ~ProcessExits() = default;

    // Pins the process as it is now: a later process that takes the same pid is not this one. When
    // the process has already exited (a zombie counts as exited), `exited` comes from the event loop
    // soon after. Fails when there is no such process or it cannot be watched.
    virtual std::expected<std::unique_ptr<Watch>, PlatformError> watch(qint64 pid, std::function<void()> exited) = 0;
};

} // namespace talvorn::platform
