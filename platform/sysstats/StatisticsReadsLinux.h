#pragma once

#include "platform/power/PowerProfiles.h"
#include "platform/sysstats/KernelFile.h"
#include "platform/sysstats/StatisticsParsers.h"
#include "platform/sysstats/StatisticsReads.h"
#include "platform/sysstats/SystemInformationLinux.h"

#include <QHash>
#include <chrono>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>
#include <sys/vfs.h>

namespace talvorn::platform {

// /proc, /sys and rtnetlink under a root folder ("/" on the machine, a fixture tree in tests). The
// network counters come from the kernel's socket, whatever the root. Not thread-safe: one caller.
class StatisticsReadsLinux final : public StatisticsReads {
public:
    // statfs of one mount path; 0 on success as the system call answers.
    using StatFs = std::function<int(const QByteArray& path, struct statfs* out)>;
    // How long a FUSE file system may take to say how full it is before its last value stands in.
    static constexpr std::chrono::milliseconds fuseTimeLimit{250};

    // `profiles`: the power-profile service followed elsewhere; null reads the firmware's profile alone.
    explicit StatisticsReadsLinux(QString root = QStringLiteral("/"), StatFs statFs = {},
                                  std::shared_ptr<const PowerProfiles> profiles = {});
    ~StatisticsReadsLinux() override;

    std::optional<QList<CPUTicks>> readProcessorTicks() override;
    std::optional<MemoryMetrics> readMemoryMetrics() override;
    std::optional<QList<NetworkCounter>> readNetworkCounters() override;
    std::optional<QString> readPrimaryInterface() override;
    std::optional<QList<VolumeMetrics>> readVolumes() override;
    std::optional<MemoryPressure> readMemoryPressure() override;
    std::optional<ThermalLevel> readThermalLevel() override;
    QList<double> readLoadAverages() override;
    SystemInformation readSystemInformation() override;
    std::optional<OwnUsage> readOwnUsage() override;
    // The power-profile service's word, else the firmware's platform profile.
    bool readLowPowerMode() override;
    std::optional<DiskCounters> readDiskCounters() override;

    // The whole RTM_GETLINK dump of one request, or absent when the socket failed.
    static std::optional<QByteArray> dumpLinks();

private:
    struct FuseQuery;
    std::optional<VolumeMetrics> measure(const StatisticsParsers::Mount& mount);

    QString m_root;
    StatFs m_statFs;
    // The files every sample reads, kept open.
    KernelFile m_stat;
    KernelFile m_meminfo;
    KernelFile m_swaps;
    KernelFile m_route;
    KernelFile m_ipv6Route;
    KernelFile m_pressure;
    // The memory table's last reading, made for the memory metrics and not yet taken for the pressure:
    // a view of the kept file's buffer, good until the file is read again.
    std::optional<QByteArrayView> m_meminfoUnshared;
    KernelFile m_loadavg;
    KernelFile m_diskstats;
    QList<QByteArray> m_zramBytes;
    // The route socket, kept while its dumps succeed, and its buffers.
    int m_netlink = -1;
    quint32 m_netlinkSequence = 0;
    QByteArray m_linkDump;
    QByteArray m_linkBuffer;
    SystemInformationLinux m_information;
    std::shared_ptr<const PowerProfiles> m_profiles;
    // FUSE mounts by path: the last answer and the query still out, if one hangs.
    QHash<QString, std::shared_ptr<FuseQuery>> m_fuse;
    QHash<QString, VolumeMetrics> m_lastFuse;
    // Where the zram statistics, thermal zones and throttle counts are, looked up at the first read:
    // devices and zones come with the machine, and a sample should not list folders.
    struct Zone {
        KernelFile temperature;
        std::vector<std::pair<KernelFile, KernelFile>> trips; // type file, temperature file
    };
    std::optional<std::vector<KernelFile>> m_zramStats;
    std::optional<std::vector<Zone>> m_zones;
    std::vector<KernelFile> m_throttleCounters;
    std::optional<quint64> m_throttleCount;
    // What each name of the disk table is, looked up once per name and sequence: a partition, or a
    // whole disk with its id, model and whether it is a physical disk at all. Kept while the name is in
    // the table.
    struct Disk {
        KernelFile sequenceFile;
        QByteArray sequence;
        std::optional<DiskCounter> counter;
        bool isPartition = false;
        quint64 seenAt = 0;
    };
    std::unordered_map<QString, Disk> m_disks;
    quint64 m_diskReads = 0;
};

} // namespace talvorn::platform
