#pragma once

#include <QString>
#include <optional>

namespace talvorn {

// What happened to one reviewed item; its raw value is its title and its JSON form.
enum class UninstallOutcome { moved, failed, notAttempted, uncertain };

QString uninstallOutcomeRawValue(UninstallOutcome outcome);
// Exact, case-sensitive.
std::optional<UninstallOutcome> uninstallOutcomeFromRawValue(const QString& raw);
bool uninstallOutcomeNeedsAttention(UninstallOutcome outcome);

} // namespace talvorn
