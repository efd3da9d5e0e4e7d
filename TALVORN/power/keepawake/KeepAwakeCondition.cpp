/*
 * Describes a session's condition in words and checks its values before anything is watched.
 */
#include "TALVORN/power/keepawake/KeepAwakeCondition.h"

#include "TALVORN/power/keepawake/GraphemeText.h"

#include <QFileInfo>
#include <cmath>

namespace talvorn {

QString KeepAwakeCondition::detailText() const {
    if (const auto* application = std::get_if<AwakeApplication>(&value))
        return QStringLiteral("While ") + application->name + QStringLiteral(" is running");
    if (const auto* file = std::get_if<File>(&value))
        return QStringLiteral("Watching changes to ") + QFileInfo(file->url.path()).fileName();
    const auto& process = std::get<AwakeProcess>(value);
    // Both values go into one `arg` call, so a process name that itself contains "%2" is not
    // filled in with the pid.
    return QStringLiteral("While %1 (PID %2) is running").arg(process.name, QString::number(process.id.pid));
}

std::optional<QString> KeepAwakeCondition::validationMessage() const {
    if (const auto* process = std::get_if<AwakeProcess>(&value)) {
        // Counting stops one past the limit, so a huge name costs at most 1,025 steps.
        if (process->id.pid <= 0 || process->id.startTicks == 0 || process->name.isEmpty() ||
            graphemetext::length(process->name, 1024) > 1024)
            return QStringLiteral("Choose a running process.");
        return std::nullopt;
    }
    if (const auto* file = std::get_if<File>(&value)) {
        if (!file->url.isLocalFile())
            return QStringLiteral("Choose a file on a local disk.");
        // NaN compares false with both bounds, so finiteness is tested on its own; 30 and 3600
        // themselves pass.
        if (!std::isfinite(file->inactivity) || file->inactivity < 30 || file->inactivity > 3600)
            return QStringLiteral("Choose an inactivity period between 30 seconds and 1 hour.");
        return std::nullopt;
    }
    // An application has no value checks here.
    return std::nullopt;
}

} // namespace talvorn
