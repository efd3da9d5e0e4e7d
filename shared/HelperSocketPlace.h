#pragma once

#include <QString>
#include <optional>
#include <sys/types.h>

namespace talvorn {

// Why the helper's socket at `socketPath` cannot be trusted to be the helper's, or none when it can: its
// folder must belong to `helperUser` and be writable by that user alone, and the socket must belong to
// that user. Every client of the helper checks this before it connects, and SO_PEERCRED after.
std::optional<QString> helperSocketPlaceProblem(const QString& socketPath, uid_t helperUser);

} // namespace talvorn
