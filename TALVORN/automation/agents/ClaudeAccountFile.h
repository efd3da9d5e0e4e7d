#pragma once

#include "TALVORN/automation/aiusage/AIUsageRecords.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace talvorn {

// Claude Code's account file (".claude.json" in the home folder), read only: the limit figures it
// fetched last and the signed-in account. Claude Code owns the file; nothing here writes it.
namespace claudeaccount {

// None when the file cannot be read, is no JSON or is no object; otherwise zero or one lane and the
// account. A lane without a saved fetch time is stamped `now`.
std::optional<std::pair<QList<AIUsageLane>, AIAccount>> fromClaudeConfig(const QString& home,
                                                                         const QDateTime& now);
// When Claude Code last saved its limits; none without a numeric "fetchedAtMs".
std::optional<QDateTime> savedFetchDate(const QString& home);
// The "utilization" object as zero or one lane: its "limits" list when it has any, else the four
// fixed windows.
QList<AIUsageLane> usageLanes(const QJsonObject& utilization, const QDateTime& fetchedAt,
                              const QString& source, const std::optional<QString>& plan);

} // namespace claudeaccount

} // namespace talvorn
