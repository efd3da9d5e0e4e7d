#pragma once

#include <QString>
#include <QStringList>

namespace quorvel {

// Whether another program that drives charging or the fans runs under <procRoot>. Only processes of root
// or of a system user (uid below 1000) count: those are the daemons that really hold the hardware, and
// no user can make the helper refuse everyone by starting a program with a daemon's name. A process is
// known by its executable's name, or, when that executable is a script interpreter, by the name of the
// script it runs (an editor opening a tool's settings file is not that tool). A process table that
// cannot be listed counts as a competitor, so the helper never takes control next to one it could not
// see. A charging tool that sets the thresholds once at boot and ends (TLP's oneshot unit) runs no
// process, so an enabled unit of such a tool under <unitRoot> counts too.
namespace CompetingTools {

constexpr unsigned firstRegularUser = 1000;

bool chargeToolRunning(const QString& procRoot = QStringLiteral("/proc"),
                       const QString& unitRoot = QStringLiteral("/etc/systemd/system"));
bool fanToolRunning(const QString& procRoot = QStringLiteral("/proc"));
// The check itself, for any list of names.
bool anyRunning(const QString& procRoot, const QStringList& names);
// Whether a unit "<name>.service" is enabled for any target under <unitRoot>.
bool anyEnabled(const QString& unitRoot, const QStringList& names);

} // namespace CompetingTools

} // namespace quorvel
