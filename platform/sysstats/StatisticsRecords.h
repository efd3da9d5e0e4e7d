#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace talvorn::platform {

// Tick counters of one processor, cut to 32 bits: differences are taken modulo 2^32.
struct CPUTicks {
    quint32 user = 0;
    quint32 system = 0;
    quint32 idle = 0;
    quint32 nice = 0;

    friend bool operator==(const CPUTicks&, const CPUTicks&) = default;
};

// Memory in bytes. Used memory is app + wired + compressed, never above physical.
struct MemoryMetrics {
    quint64 physical = 0;
    quint64 app = 0;
    quint64 wired = 0;
    quint64 compressed = 0;
    std::optional<quint64> swap;
    std::optional<quint64> fileBacked;
    // The kernel keeps no account of memory an application would give back on demand: always absent.
    std::optional<quint64> purgeable;
    std::optional<quint64> swapTotal;
    // What the kernel estimates could be had for new work without swapping (MemAvailable), the figure
    // `free` shows as available; absent on kernels that do not say.
    std::optional<quint64> available;
    // As `free` shows them: the page cache with reclaimable kernel caches (Cached + SReclaimable), the
    // block devices' buffers, and shared memory (Shmem, also counted in app); absent where the kernel
    // does not say.
    std::optional<quint64> cached = std::nullopt;
    std::optional<quint64> buffers = std::nullopt;
    std::optional<quint64> shared = std::nullopt;

    quint64 used() const { return app + wired + compressed; }
    friend bool operator==(const MemoryMetrics&, const MemoryMetrics&) = default;
};

// One network interface's cumulative counters.
struct NetworkCounter {
    QString name;
    quint32 index = 0;
    quint64 received = 0;
    quint64 sent = 0;
    std::optional<quint64> packetsReceived;
    std::optional<quint64> packetsSent;
    std::optional<quint64> receiveErrors;
    std::optional<quint64> sendErrors;
    std::optional<quint64> dropped;

    // "4:eth0": two interfaces of one name but different indexes are different interfaces.
    QString id() const { return QString::number(index) + QLatin1Char(':') + name; }
    friend bool operator==(const NetworkCounter&, const NetworkCounter&) = default;
};

// One mounted volume's space in bytes.
struct VolumeMetrics {
    QString name;
    QString path;
    quint64 total = 0;
    quint64 available = 0;
    // The mounted file system's identity; absent where it could not be formed.
    std::optional<QString> identity;

    QString id() const { return identity.value_or(path); }
    friend bool operator==(const VolumeMetrics&, const VolumeMetrics&) = default;
};

// The kernel's verdicts on memory and heat.
enum class MemoryPressure { normal, warning, critical };
enum class ThermalLevel { nominal, fair, serious, critical };

} // namespace talvorn::platform
