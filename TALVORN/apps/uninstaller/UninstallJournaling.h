#pragma once

#include "TALVORN/apps/uninstaller/UninstallError.h"
#include "TALVORN/apps/uninstaller/UninstallReport.h"

#include <expected>
#include <optional>

namespace talvorn {

// The removal record as the controller and the engine hold it. Both calls block until the record is
// read or written and are made off the main thread; an overlapping call is refused, never queued.
class UninstallJournaling {
public:
    virtual ~UninstallJournaling() = default;
    // The stored report, or none when no report is stored.
    virtual std::expected<std::optional<UninstallReport>, UninstallError> load() = 0;
    // Replaces the stored report; none clears it.
    virtual std::expected<void, UninstallError> save(const std::optional<UninstallReport>& report) = 0;
};

} // namespace talvorn
