/*
 * Builds the switcher's application entries from either the running-application list or the owners
 * of the open windows, leaving out terminated ones. Both lists keep the order of their source;
 * sorting by name is a separate call.
 */
#include "TALVORN/windows/switcher/SwitcherApplication.h"

#include "TALVORN/windows/switcher/SwitcherWindowFilter.h"
#include "platform/instances/RunningApplications.h"
#include "platform/windows/WindowSystem.h"

#include <QSet>
#include <algorithm>

namespace talvorn {

QList<SwitcherApplication> SwitcherApplication::running(const platform::RunningApplications& applications) {
    QList<SwitcherApplication> list;
    for (const platform::RunningApplication& application : applications.all()) {
        if (application.terminated)
            continue;
        SwitcherApplication entry;
        entry.processID = qint32(application.pid);
        entry.name = application.name.isEmpty() ? QStringLiteral("Application") : application.name;
        entry.bundleID = application.identifier;
        entry.launchDate = application.launchDate;
        list.append(entry);
    }
    return list;
}

QList<SwitcherApplication> SwitcherApplication::running(const platform::WindowSystem& windows) {
    QList<SwitcherApplication> list;
    const auto listed = windows.clientWindows();
    if (!listed)
        return list;
    QSet<qint64> seen;
    for (const platform::WindowDescription& window : *listed) {
        if (window.pid <= 0 || seen.contains(window.pid))
            continue;
        // Recorded before the terminated check, so a process is looked up once however many
        // windows it has. The first window listed supplies the name and identifier.
        seen.insert(window.pid);
        const auto process = windows.process(window.pid);
        // A process that cannot be looked up is kept, only without a launch date.
        if (process && process->terminated)
            continue;
        SwitcherApplication entry;
        entry.processID = qint32(window.pid);
        entry.name = window.ownerName.isEmpty() ? QStringLiteral("Application") : window.ownerName;
        entry.bundleID = window.applicationId;
        entry.launchDate = process ? process->launchDate : std::nullopt;
        list.append(entry);
    }
    return list;
}

void SwitcherApplication::sortByName(QList<SwitcherApplication>& applications) {
    // The stable sort leaves applications whose names compare equal in the order they had.
    std::ranges::stable_sort(applications, [](const SwitcherApplication& a, const SwitcherApplication& b) {
        return switcherCompareNames(a.name, b.name) < 0;
    });
}

} // namespace talvorn
