#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn::platform {

// The processes of the machine as keep-awake identifies them: one process instance is its pid
// together with its start time, so a later process that reuses the pid is a different one. Any thread.
class UserProcesses {
public:
    struct Process {
        qint64 pid = 0;
        // The start time in clock ticks after boot, as the kernel reports it (never converted).
        quint64 startTicks = 0;
        // The effective user id.
        quint32 userID = 0;
        QString name;
        // Exited but not yet collected by its parent.
        bool exited = false;
    };

    virtual ~UserProcesses() = default;

    // The pids listed now; at most `limit`, duplicates removed.
    virtual QList<qint64> pids(qsizetype limit) const = 0;
    // Nothing when the process is gone or cannot be read.
    virtual std::optional<Process> read(qint64 pid) const = 0;
    virtual quint32 currentUserID() const = 0;
    virtual qint64 currentProcessID() const = 0;
};

} // namespace talvorn::platform
