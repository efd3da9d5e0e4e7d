#pragma once

#include "platform/power/UserProcesses.h"

#include <QMap>
#include <mutex>

namespace talvorn::platform {

// A scripted process table, safe from any thread.
class FakeUserProcesses final : public UserProcesses {
public:
    QList<qint64> pids(qsizetype limit) const override {
        std::lock_guard lock(m_mutex);
        return m_processes.keys().mid(0, limit);
    }
    std::optional<Process> read(qint64 pid) const override {
        std::lock_guard lock(m_mutex);
        const auto it = m_processes.find(pid);
        return it == m_processes.end() ? std::nullopt : std::optional<Process>(*it);
    }
    quint32 currentUserID() const override { return 1000; }
    qint64 currentProcessID() const override { return 4242; }

    void set(const Process& process) {
        std::lock_guard lock(m_mutex);
        m_processes.insert(process.pid, process);
    }
    void remove(qint64 pid) {
        std::lock_guard lock(m_mutex);
        m_processes.remove(pid);
    }

private:
    mutable std::mutex m_mutex;
    QMap<qint64, Process> m_processes;
};

} // namespace talvorn::platform
