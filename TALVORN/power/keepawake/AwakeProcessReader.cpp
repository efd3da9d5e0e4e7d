/*
 * Turns the platform's process table into entries for the current user. One pid is read and
 * filtered by `readProcess`; the full list runs that same filter over the listed pids, so both
 * agree on what counts as a live process.
 */
#include "TALVORN/power/keepawake/AwakeProcessReader.h"

#include "TALVORN/power/keepawake/NaturalOrder.h"
#include "platform/power/UserProcesses.h"

#include <algorithm>
#include <limits>

namespace talvorn {

AwakeProcessReader::AwakeProcessReader(std::shared_ptr<const platform::UserProcesses> processes)
    : m_processes(std::move(processes)) {}

std::optional<AwakeProcess> AwakeProcessReader::readProcess(qint64 pid) const {
    // The id holds the pid as a qint32, so a larger value is refused here rather than narrowed
    // into another process's pid.
    if (pid <= 0 || pid > std::numeric_limits<qint32>::max())
        return std::nullopt;
    const auto process = m_processes->read(pid);
    if (!process || process->userID != m_processes->currentUserID() || process->exited ||
        process->startTicks == 0 || process->name.isEmpty())
        return std::nullopt;
    return AwakeProcess{{qint32(pid), process->startTicks, process->userID}, process->name};
}

std::optional<QList<AwakeProcess>> AwakeProcessReader::runningProcesses(const std::function<bool()>& isCancelled) const {
    if (isCancelled && isCancelled())
        return std::nullopt;
    QList<AwakeProcess> processes;
    const qint64 self = m_processes->currentProcessID();
    for (const qint64 pid : m_processes->pids(mostProcesses)) {
        if (pid <= 0 || pid == self)
            continue;
        // Asked again before each read, so a long scan stops between two processes and gives none
        // instead of a partial list.
        if (isCancelled && isCancelled())
            return std::nullopt;
        if (auto process = readProcess(pid))
            processes.append(*process);
    }
    std::sort(processes.begin(), processes.end(), [](const AwakeProcess& a, const AwakeProcess& b) {
        const int order = naturalorder::compare(a.name, b.name);
        // Two processes named "bash" with pids 200 and 950 list 200 first.
        return order != 0 ? order < 0 : a.id.pid < b.id.pid;
    });
    return processes;
}

} // namespace talvorn
