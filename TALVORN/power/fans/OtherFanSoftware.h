#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace talvorn {

// Other programs that drive the fans and would fight a profile of ours. On Linux they are daemons
// (fancontrol, thinkfan…), mostly run by root, whose executable link a user cannot read: they are known
// by their command line's program name and the kernel's "comm", never offered "Quit", only named.
namespace OtherFanSoftware {

// The display name of the fan program whose executable or script is `program` (a path or a bare name).
std::optional<QString> nameForProgram(const QString& program);
// The sorted, distinct display names of the fan programs running now under `<procRoot>/proc`. Reads the
// process list: call it off the main thread.
QStringList detect(const QString& procRoot = QStringLiteral("/"));

} // namespace OtherFanSoftware

} // namespace talvorn
