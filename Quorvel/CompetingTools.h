#pragma once

#include <QString>

namespace quorvel {

// Whether another program that drives charging or the fans runs: the lower-cased executable path (and,
// for script daemons, the command line) of every process under <procRoot>. A process table that cannot be
// listed counts as a competitor, so the helper never takes control next to one it could not see.
namespace CompetingTools {

bool chargeToolRunning(const QString& procRoot = QStringLiteral("/proc"));
bool fanToolRunning(const QString& procRoot = QStringLiteral("/proc"));

} // namespace CompetingTools

} // namespace quorvel
