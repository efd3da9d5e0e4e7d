#pragma once

#include <QHashFunctions>
#include <QString>

namespace talvorn {

// One running process chosen for a process condition; in memory only.
struct AwakeProcess {
    // One process instance: a later process that receives the same pid has another start time.
    struct ID {
        qint32 pid = 0;
        // The start time as the kernel reports it (clock ticks after boot), never converted.
        quint64 startTicks = 0;
        // The effective user id.
        quint32 userID = 0;
        friend bool operator==(const ID&, const ID&) = default;
    };

    ID id;
    QString name;

    friend bool operator==(const AwakeProcess&, const AwakeProcess&) = default;
};

inline size_t qHash(const AwakeProcess::ID& id, size_t seed = 0) noexcept {
    return qHashMulti(seed, id.pid, id.startTicks, id.userID);
}

inline size_t qHash(const AwakeProcess& process, size_t seed = 0) noexcept {
    return qHashMulti(seed, process.id.pid, process.id.startTicks, process.id.userID, process.name);
}

} // namespace talvorn
