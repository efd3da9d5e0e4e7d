#pragma once

#include "TALVORN/power/keepawake/AwakeApplication.h"

#include <QList>
#include <optional>

namespace talvorn {

namespace platform {
struct RunningApplication;
} // namespace platform

// The running applications an application condition can follow.
namespace awakeapplications {

// None for a terminated application, this application itself, or one without a launch date.
std::optional<AwakeApplication> fromRunningApplication(const platform::RunningApplication& application,
                                                       qint64 ownPid);
// Those that give one, each application once (its earliest launched process: a browser's helpers share
// its identifier), sorted by name as a file manager sorts names; equal names keep their order.
QList<AwakeApplication> running(const QList<platform::RunningApplication>& applications, qint64 ownPid);
// Whether the running application is this launch: the same pid and the same launch date.
bool matches(const AwakeApplication::ID& id, const platform::RunningApplication& application);

} // namespace awakeapplications
} // namespace talvorn
