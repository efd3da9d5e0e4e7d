/*
 * Turns the platform's running applications into choices for an application condition. The list is
 * built in two passes: processes go through the single-process conversion in launch order, which
 * lets the first one seen claim its identifier, and the survivors are then sorted by name.
 * Matching later rests on pid and launch date together, so a relaunch does not pass for the
 * application chosen.
 */
#include "TALVORN/power/keepawake/AwakeApplications.h"

#include "TALVORN/power/keepawake/NaturalOrder.h"
#include "platform/instances/RunningApplications.h"

#include <QSet>
#include <algorithm>

namespace talvorn::awakeapplications {

std::optional<AwakeApplication> fromRunningApplication(const platform::RunningApplication& application,
                                                       qint64 ownPid) {
    if (application.terminated || application.pid == ownPid || !application.launchDate)
        return std::nullopt;
    // bundleURL is left unset here.
    AwakeApplication result;
    result.id = {qint32(application.pid), *application.launchDate};
    result.name = application.name.isEmpty() ? QStringLiteral("Application") : application.name;
    return result;
}

QList<AwakeApplication> running(const QList<platform::RunningApplication>& applications, qint64 ownPid) {
    QList<const platform::RunningApplication*> earliestFirst;
    for (const auto& application : applications)
        earliestFirst.append(&application);
    std::stable_sort(earliestFirst.begin(), earliestFirst.end(),
                     [](const platform::RunningApplication* a, const platform::RunningApplication* b) {
                         return a->launchDate.value_or(QDateTime()) < b->launchDate.value_or(QDateTime());
                     });
    QSet<QString> seen;
    QList<AwakeApplication> result;
    for (const platform::RunningApplication* application : std::as_const(earliestFirst)) {
        // Conversion comes before the identifier check, so a terminated or undated process cannot
        // claim an identifier and hide a live one.
        auto awake = fromRunningApplication(*application, ownPid);
        if (!awake)
            continue;
        // Processes without an identifier cannot be told to be duplicates, so each of them is
        // kept.
        if (!application->identifier.isEmpty()) {
            if (seen.contains(application->identifier))
                continue;
            seen.insert(application->identifier);
        }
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
