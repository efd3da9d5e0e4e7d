#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Whether another program that drives charging or the fans runs under <procRoot>. Only processes of root
// or of a system user (uid below 1000) count: those are the daemons that really hold the hardware, and
// no user can make the helper refuse everyone by starting a program with a daemon's name. A process is
// known by its executable's name, or for a script by the name of the script its interpreter runs. A
// process table that cannot be listed counts as a competitor, so the helper never takes control next
// to one it could not see.
namespace CompetingTools {

constexpr unsigned firstRegularUser = 1000;

bool chargeToolRunning(const QString& procRoot = QStringLiteral("/proc"));
bool fanToolRunning(const QString& procRoot = QStringLiteral("/proc"));
// The check itself, for any list of names.
bool anyRunning(const QString& procRoot, const QStringList& names);

} // namespace CompetingTools

} // namespace quorvel
