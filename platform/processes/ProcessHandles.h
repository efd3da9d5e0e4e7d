#pragma once

#include "platform/PlatformError.h"

#include <QtGlobal>
#include <expected>
#include <memory>

namespace talvorn::platform {

// Holds on to one process so that it can be asked to quit later without ever reaching another one:
// a pid seen now may belong to a different process a moment later, a handle never does.
//
// Main thread. Nothing here blocks.
class ProcessHandles {
public:
    class Handle {
    public:
        virtual ~Handle() = default;

        virtual qint64 pid() const = 0;
        // Whether the process has ended (a zombie counts as ended).
        virtual bool hasExited() const = 0;
        // Asks the process to quit as a desktop's "Quit" does (SIGTERM): it may save and close in its
        // own time, or refuse. Fails with a sentence when the request could not be delivered, also when
        // the process has already ended.
        virtual std::expected<void, PlatformError> requestQuit() = 0;
        // Ends the process at once (SIGKILL), as a desktop's "Force Quit" does: unsaved work is lost.
        // Fails with a sentence as requestQuit does.
        virtual std::expected<void, PlatformError> forceQuit() = 0;
    };

    virtual ~ProcessHandles() = default;

    // Pins the process running as `pid` now. Fails when there is none, it has already ended, or it
    // belongs to another user.
    virtual std::expected<std::unique_ptr<Handle>, PlatformError> open(qint64 pid) = 0;
};

} // namespace talvorn::platform
