#pragma once

#include "TALVORN/apps/uninstaller/UninstallApplication.h"

namespace talvorn {

// Whether an application runs now. Called on the engine's worker; may block briefly.
class UninstallRunningChecking {
public:
    virtual ~UninstallRunningChecking() = default;
    virtual bool isRunning(const UninstallApplication& app) = 0;
};

} // namespace talvorn
