/*
 * Picks, out of the listed running copies, the one that started before the current process, or
 * nothing when none did. earlierCopy filters the list by the name identifierOf gives and ranks
 * what is left with launchedBefore; no state is kept between calls.
 */
#include "TALVORN/app/entry/SingleInstance.h"

#include <limits>

namespace talvorn {

namespace {

qint64 launchKey(const platform::RunningApplication& application) {
    return application.launchDate ? application.launchDate->toMSecsSinceEpoch()
                                  : std::numeric_limits<qint64>::min();
}

} // namespace

QString SingleInstance::identifierOf(const platform::RunningApplication& current) {
    return current.identifier.isEmpty() ? platform::talvornApplicationIdentifier() : current.identifier;
}

bool SingleInstance::launchedBefore(const platform::RunningApplication& a,
                                    const platform::RunningApplication& b) {
    const qint64 first = launchKey(a);
    const qint64 second = launchKey(b);
    // Equal launch times fall back to the pid: at 1000 and 1000, pid 40 comes before pid 52.
    return first < second || (first == second && a.pid < b.pid);
}

std::optional<platform::RunningApplication>
SingleInstance::earlierCopy(const platform::RunningApplication& current,
                            const QList<platform::RunningApplication>& listed) {
    const QString identifier = identifierOf(current);
    std::optional<platform::RunningApplication> earliest;
    for (const platform::RunningApplication& copy : listed) {
        if (copy.pid == current.pid || copy.terminated || copy.identifier != identifier ||
            !launchedBefore(copy, current))
            continue;
        // Among several earlier copies the oldest is kept, not the first listed.
        if (!earliest || launchedBefore(copy, *earliest))
            earliest = copy;
    }
    return earliest;
}

} // namespace talvorn
