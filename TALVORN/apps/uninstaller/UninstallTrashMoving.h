#pragma once

#include "TALVORN/apps/uninstaller/UninstallCandidate.h"
#include "TALVORN/apps/uninstaller/UninstallError.h"
#include "TALVORN/apps/uninstaller/UninstallResult.h"

#include <expected>

namespace talvorn {

// Moves one reviewed candidate to the Trash and says what became of it. Runs on the engine's worker.
class UninstallTrashMoving {
public:
    virtual ~UninstallTrashMoving() = default;
    virtual std::expected<UninstallResult, UninstallError> moveToTrash(const UninstallCandidate& candidate) = 0;
};

} // namespace talvorn
