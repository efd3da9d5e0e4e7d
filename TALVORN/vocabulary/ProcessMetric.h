#pragma once

#include <QHashFunctions>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace talvorn {

// A process as the process list tells them apart: a pid is reused, its launch time with it is not.
struct ProcessIdentity {
    qint32 pid = 0;
    quint64 launch = 0;
    friend bool operator==(const ProcessIdentity&, const ProcessIdentity&) = default;
};

inline size_t qHash(const ProcessIdentity& identity, size_t seed = 0) {
    return qHashMulti(seed, identity.pid, identity.launch);
}

// One process's use of the machine since the previous read; a share or rate is absent without a
// previous read of the same process within the gap.
struct ProcessMetric {
    ProcessIdentity id;
    QString name;
    // Processor time as a share of one processor (1.0 = one busy).
    std::optional<double> cpu;
    quint64 footprint = 0;
    // Bytes per second to and from storage.
    std::optional<double> read;
    std::optional<double> write;
    // The process that started it.
    qint32 parent = 0;

    // "—" without a share, else the share as a percentage with one fraction digit.
    QString cpuText() const;
};

} // namespace talvorn
