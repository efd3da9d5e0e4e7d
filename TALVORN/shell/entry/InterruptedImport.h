#pragma once

#include "TALVORN/maintenance/transfer/ConfigurationFileStore.h"
#include "TALVORN/maintenance/transfer/ConfigurationMutation.h"
#include "TALVORN/vocabulary/ConfigurationTransferError.h"

#include <QVariantMap>
#include <expected>
#include <functional>
#include <optional>

namespace talvorn::platform {
class Defaults;
}

namespace talvorn {

// Decides whether a list of settings changes may be written at all.
using ConfigurationChangeValidator =
    std::function<std::expected<void, ConfigurationTransferError>(const ConfigurationMutation::List&)>;

// Applies an import prepared in `store` to the whole defaults domain as one transaction under the
// store's lock, before anything reads a setting: read back and verified by fingerprint, made durable
// before the store records `applied` and removes "pending.json", the previous domain restored when
// anything fails after the first write, the outcome left in the store's status for the Configuration
// page. Never fails outward; with no "pending.json" it costs one status query and touches nothing.
// Main thread, at launch, only on a normal (not safe-mode) start.
//
// A crash at any moment leaves the import's keys at their baseline or at their desired values: the
// next start finds either the baseline and applies again, or the desired values and only finishes
// the bookkeeping. When that bookkeeping alone fails, nothing is recorded as failed, since the
// imported values are in force; the next start tries it again.
void completeInterruptedImport(platform::Defaults& defaults, const ConfigurationFileStore& store,
                               const ConfigurationChangeValidator& validator);

// The transaction's body. When it fails after it copied the domain, `snapshot` holds the copy to
// restore; on success it is empty. `inForce` tells that the desired values already stood when it
// looked, so a failure was one of the bookkeeping only.
std::expected<void, ConfigurationTransferError>
applyPendingImport(const ConfigurationFileStore& store, const ConfigurationChangeValidator& validator,
                   platform::Defaults& defaults, std::optional<QVariantMap>& snapshot, bool& inForce);

} // namespace talvorn
