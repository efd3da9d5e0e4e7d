#include "TALVORN/power/keepawake/AwakeApplications.h"

#include "TALVORN/power/keepawake/NaturalOrder.h"
#include "platform/instances/RunningApplications.h"

#include <algorithm>

namespace talvorn::awakeapplications {

std::optional<AwakeApplication> fromRunningApplication(const platform::RunningApplication& application,
                                                       qint64 ownPid) {
    if (application.terminated || application.pid == ownPid || !application.launchDate)
        return std::nullopt;
    AwakeApplication result;
    result.id = {qint32(application.pid), *application.launchDate};
    result.name = application.name.isEmpty() ? QStringLiteral("Application") : application.name;
    return result;
}

QList<AwakeApplication> running(const QList<platform::RunningApplication>& applications, qint64 ownPid) {
    QList<AwakeApplication> result;
    for (const auto& application : applications) {
        if (auto awake = fromRunningApplication(application, ownPid))
            result.append(*awake);
    }
    std::stable_sort(result.begin(), result.end(), [](const AwakeApplication& a, const AwakeApplication& b) {
        return naturalorder::compare(a.name, b.name) < 0;
    });
    return result;
}

bool matches(const AwakeApplication::ID& id, const platform::RunningApplication& application) {
    return application.pid == id.processID && application.launchDate && *application.launchDate == id.launchDate;
}

} // namespace talvorn::awakeapplications
