#pragma once

#include "platform/power/ProcessExits.h"

#include <QSet>
#include <map>

namespace talvorn::platform {

// Watches pretend processes: a test says which pids exist and makes them exit.
class FakeProcessExits final : public ProcessExits {
public:
    std::expected<std::unique_ptr<Watch>, PlatformError> watch(qint64 pid, std::function<void()> exited) override;

    void addProcess(qint64 pid) { m_live.insert(pid); }
    // Reports the exit to every watch of the pid.
    void exit(qint64 pid);
    int watchCount() const { return int(m_watches.size()); }

private:
    class FakeWatch;
    friend class FakeWatch;

    QSet<qint64> m_live;
    quint64 m_nextSerial = 0;
    std::map<quint64, std::pair<qint64, std::function<void()>>> m_watches;
};

} // namespace talvorn::platform
