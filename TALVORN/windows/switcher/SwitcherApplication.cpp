#include "TALVORN/windows/switcher/SwitcherApplication.h"

#include "platform/instances/RunningApplications.h"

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

} // namespace talvorn
