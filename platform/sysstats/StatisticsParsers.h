#pragma once

#include "platform/sysstats/DiskCounters.h"
#include "platform/sysstats/StatisticsRecords.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace talvorn::platform {

// The statistics readers' decoders: pure functions of the bytes the kernel gave, so every rule is
// tested on fixtures and the outside-input ones are fuzzed.
struct StatisticsParsers {
    static constexpr int mostProcessors = 4096;
    static constexpr qsizetype mostVolumes = 248;
    static constexpr qsizetype mostLinkDumpBytes = 4 << 20;
    static constexpr int interfaceNameBytes = 15;

    // Memory pressure: a share of stalled time (percent over the last ten seconds) or of memory still
    // available (percent of all) that makes the level.
    static constexpr double criticalFullStall = 10;
    static constexpr double warningSomeStall = 10;
    static constexpr double criticalAvailable = 5;
    static constexpr double warningAvailable = 15;
    // Thermal: how close (°C) a zone may come to a trip before the level rises.
    static constexpr double criticalTripMargin = 5;
    static constexpr double fairTripMargin = 10;

    // The `cpuN` lines of /proc/stat in order: user = user, nice = nice, system = system + irq +
    // softirq + steal, idle = idle + iowait. Absent when no processor or more than mostProcessors.
    static std::optional<QList<CPUTicks>> processorTicks(QByteArrayView stat);

    // /proc/meminfo, /proc/swaps and the `mm_stat` of each zram device. zram is compressed memory,
    // not swap; absent when MemTotal is missing or used memory would exceed it.
    static std::optional<MemoryMetrics> memory(QByteArrayView meminfo, std::optional<QByteArrayView> swaps,
                                               const QList<QByteArray>& zramStats);

    // A netlink RTM_GETLINK dump, the datagrams one after the other. Interfaces up, running and not
    // loopback, sorted by name with digit runs compared by value.
    struct LinkDump {
        // Absent when the dump was cut short, malformed or answered with an error.
        std::optional<QList<NetworkCounter>> counters;
        // The table changed while it was dumped: worth asking once more.
        bool interrupted = false;
    };
    static LinkDump linkDump(QByteArrayView bytes);

    // The interface of the lowest-metric default route of /proc/net/route, else of /proc/net/ipv6_route.
    static std::optional<QString> primaryInterface(std::optional<QByteArrayView> route,
                                                   std::optional<QByteArrayView> ipv6Route);

    // One qualifying line of /proc/self/mountinfo.
    struct Mount {
        QString path;
        QString type;
        QString source;
        QString device; // "major:minor"
        QString root;
        friend bool operator==(const Mount&, const Mount&) = default;
    };
    // Local block-device file systems at "/", "/home" and under /media, /run/media and /mnt, escapes
    // undone, a second mount of the same device and root dropped, sorted by path. Absent when more
    // than mostVolumes qualify (the list would be a guess).
    static std::optional<QList<Mount>> mounts(QByteArrayView mountinfo);
    // Whether the table lists any mount at "/". In a chroot whose root is no mount point of its own the
    // kernel leaves out the mount that holds the root, which is still the system disk.
    static bool listsRoot(QByteArrayView mountinfo);
    static QString unescapeMountField(QByteArrayView field);
    static bool isFuse(const QString& type);

    // PSI `/proc/pressure/memory` (absent without PSI) and meminfo's MemAvailable against MemTotal.
    static std::optional<MemoryPressure> memoryPressure(std::optional<QByteArrayView> psi,
                                                        QByteArrayView meminfo);

    struct Trip {
        enum class Kind { active, passive, hot, critical };
        Kind kind = Kind::active;
        double celsius = 0;
    };
    struct Zone {
        double celsius = 0;
        QList<Trip> trips;
    };
    // Absent without zones.
    static std::optional<ThermalLevel> thermalLevel(const QList<Zone>& zones, bool throttling);

    // The sectors of /proc/diskstats, read and written, by device name: the third field and the sixth
    // and tenth, in 512-byte units whatever the disk's own sector size. Partitions are left to the caller.
    struct DiskLine {
        QString name;
        quint64 sectorsRead = 0;
        quint64 sectorsWritten = 0;
        friend bool operator==(const DiskLine&, const DiskLine&) = default;
    };
    static std::optional<QList<DiskLine>> diskStats(QByteArrayView diskstats);

    // Interface names a user may choose: at most 15 bytes of ASCII letters, digits, '.', '-' and '_'.
    static bool isInterfaceName(const QString& name);
    // Digit runs by value, the rest without case: bridge0 < en2 < en10.
    static bool naturalLess(const QString& a, const QString& b);
};

} // namespace talvorn::platform
