#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn::platform {

// One graphics processor as the system describes it. `id` is the id the hardware readings give the same
// card, so a choice made in one place finds it in the other.
struct GPUInformation {
    quint64 id = 0;
    QString name;
    // Shares memory with the processor (an integrated or system-on-chip processor).
    bool unified = false;
    bool lowPower = false;
    // Sits behind a port marked removable (an external enclosure).
    bool removable = false;
    // Dedicated memory the driver reports; absent where it reports none.
    std::optional<quint64> recommendedWorkingSet;

    friend bool operator==(const GPUInformation&, const GPUInformation&) = default;
};

// The machine itself, read rarely: what does not change while it runs.
struct SystemInformation {
    static constexpr qsizetype mostGPUs = 16;

    std::optional<QString> model;
    std::optional<QString> processor;
    // Distinct cores among the online processors; absent when the topology cannot be read.
    std::optional<int> physicalCores;
    int logicalCores = 0;
    QString operatingSystem;
    QList<GPUInformation> gpus;

    friend bool operator==(const SystemInformation&, const SystemInformation&) = default;
};

// The application's own use of the machine at one moment, cumulative since it started.
struct OwnUsage {
    quint64 userNanoseconds = 0;
    quint64 systemNanoseconds = 0;
    // Anonymous, shared and swapped-out memory of the process.
    quint64 footprint = 0;
    // Bytes that reached the storage layer, not those copied through read and write calls.
    quint64 diskRead = 0;
    quint64 diskWritten = 0;

    friend bool operator==(const OwnUsage&, const OwnUsage&) = default;
};

} // namespace talvorn::platform
