#include "platform/sysstats/StatisticsReadsLinux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// Block devices that only present other storage: loop files, RAM and compressed RAM disks,
// device-mapper and software RAID volumes, and anything the kernel lists under its virtual devices.
bool isVirtualDisk(const QString& name, const QString& block) {
    for (const char* prefix : {"loop", "ram", "zram", "dm-", "md"})
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    return QFileInfo(block).canonicalFilePath().contains(QStringLiteral("/devices/virtual/"));
}

constexpr qint64 mostFileBytes = 4 << 20;
constexpr int netlinkTimeoutSeconds = 1;

// A whole /proc or /sys file; absent when it cannot be opened or read.
std::optional<QByteArray> readFile(const QString& path, qint64 limit = mostFileBytes) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(descriptor);
            return std::nullopt;
        }
        if (got == 0 || bytes.size() + got > limit)
            break;
        bytes.append(buffer, got);
    }
    ::close(descriptor);
    return bytes;
}

std::optional<double> millidegrees(KernelFile& file) {
    const auto text = file.read(64);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<double>(double(value) / 1000.0) : std::nullopt;
}

// What QByteArray::simplified() takes for white space.
bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

QByteArray encoded(const QString& path) {
    return QFile::encodeName(path);
}

// A whole number a small attribute holds, such as a throttle count.
std::optional<quint64> counter(KernelFile& file) {
    const auto text = file.read(64);
    bool ok = false;
    const quint64 value = text ? text->trimmed().toULongLong(&ok) : 0;
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

struct Socket {
    int descriptor = -1;
    ~Socket() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
};

// The types of the messages in one datagram: whether the dump ended in it.
bool endsDump(const char* data, qsizetype size) {
    qsizetype offset = 0;
    while (size - offset >= qsizetype(sizeof(nlmsghdr))) {
        nlmsghdr header{};
        std::memcpy(&header, data + offset, sizeof header);
        if (header.nlmsg_type == NLMSG_DONE || header.nlmsg_type == NLMSG_ERROR)
            return true;
        if (header.nlmsg_len < sizeof header)
            return true;
        offset += qsizetype(NLMSG_ALIGN(header.nlmsg_len));
    }
    return false;
}

} // namespace

// One statfs on a FUSE mount, run on a thread of its own so a daemon that never answers holds only it.
struct StatisticsReadsLinux::FuseQuery {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    int status = -1;
    struct statfs info {};
};

StatisticsReadsLinux::StatisticsReadsLinux(QString root, StatFs statFs, std::shared_ptr<const PowerProfiles> profiles)
    : m_root(std::move(root))
    , m_statFs(std::move(statFs))
    , m_information(m_root)
    , m_profiles(std::move(profiles)) {
    if (!m_root.endsWith(QLatin1Char('/')))
        m_root.append(QLatin1Char('/'));
    const auto under = [this](const char* path) {
        return KernelFile(encoded(m_root + QLatin1String(path)));
    };
    m_stat = under("proc/stat");
    m_meminfo = under("proc/meminfo");
    m_swaps = under("proc/swaps");
    m_route = under("proc/net/route");
    m_ipv6Route = under("proc/net/ipv6_route");
    m_pressure = under("proc/pressure/memory");
    m_loadavg = under("proc/loadavg");
    m_diskstats = under("proc/diskstats");
    if (!m_statFs)
        m_statFs = [](const QByteArray& path, struct statfs* out) {
            return ::statfs(path.constData(), out);
        };
}

StatisticsReadsLinux::~StatisticsReadsLinux() {
    if (m_netlink >= 0)
        ::close(m_netlink);
}

std::optional<QList<CPUTicks>> StatisticsReadsLinux::readProcessorTicks() {
    const auto stat = m_stat.read(mostFileBytes);
    return stat ? StatisticsParsers::processorTicks(*stat) : std::nullopt;
}

std::optional<MemoryMetrics> StatisticsReadsLinux::readMemoryMetrics() {
    if (!m_zramStats) {
        m_zramStats.emplace();
        const QDir block(m_root + QStringLiteral("sys/block"));
        for (const QString& device :
             block.entryList({QStringLiteral("zram*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot))
            m_zramStats->emplace_back(encoded(block.filePath(device) + QStringLiteral("/mm_stat")));
    }
    // Copied out, as the memory file's view lives in its own buffer; the list keeps its strings' room.
    qsizetype read = 0;
    for (KernelFile& file : *m_zramStats) {
        if (const auto stat = file.read(4096)) {
            if (m_zramBytes.size() == read)
                m_zramBytes.append(QByteArray());
            m_zramBytes[read].resize(stat->size());
            std::memcpy(m_zramBytes[read].data(), stat->data(), size_t(stat->size()));
            ++read;
        }
    }
    m_zramBytes.resize(read);
    const auto meminfo = m_meminfo.read(mostFileBytes);
    m_meminfoUnshared = meminfo;
    if (!meminfo)
        return std::nullopt;
    const auto swaps = m_swaps.read(mostFileBytes);
    return StatisticsParsers::memory(*meminfo, swaps, m_zramBytes);
}

namespace {

int linkSocket() {
    const int descriptor = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (descriptor < 0)
        return -1;
    const timeval timeout{netlinkTimeoutSeconds, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return descriptor;
}

// One RTM_GETLINK dump on the socket into `dump`, through `buffer`; false when it failed or was cut.
// Datagrams of an earlier request (a dump given up on) are passed over by their sequence number.
bool dumpOn(int descriptor, quint32 sequence, QByteArray& dump, QByteArray& buffer) {
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = sequence;
    request.info.ifi_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(descriptor, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0)
        return false;
    dump.resize(0);
    if (buffer.size() < 64 * 1024)
        buffer.resize(64 * 1024);
    for (;;) {
        const ssize_t got = ::recv(descriptor, buffer.data(), size_t(buffer.size()), MSG_TRUNC);
        if (got < 0 && errno == EINTR)
            continue;
        // A datagram larger than the buffer was cut: the parser would see a short message.
        if (got <= 0 || got > buffer.size())
            return false;
        nlmsghdr first{};
        if (got >= qsizetype(sizeof first)) {
            std::memcpy(&first, buffer.constData(), sizeof first);
            if (first.nlmsg_seq != sequence)
                continue;
        }
        if (dump.size() + got > StatisticsParsers::mostLinkDumpBytes)
            return false;
        dump.append(buffer.constData(), got);
        if (endsDump(buffer.constData(), got))
            return true;
    }
}

} // namespace

std::optional<QByteArray> StatisticsReadsLinux::dumpLinks() {
    Socket socket{linkSocket()};
    if (socket.descriptor < 0)
        return std::nullopt;
    QByteArray dump;
    QByteArray buffer;
    if (!dumpOn(socket.descriptor, 1, dump, buffer))
        return std::nullopt;
    return dump;
}

std::optional<QList<NetworkCounter>> StatisticsReadsLinux::readNetworkCounters() {
    // The table changing during the dump is asked about once more, then given up for this read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The socket is kept between samples; one that failed is closed, so nothing late is read from it.
        if (m_netlink < 0)
            m_netlink = linkSocket();
        if (m_netlink < 0)
            return std::nullopt;
        if (!dumpOn(m_netlink, ++m_netlinkSequence, m_linkDump, m_linkBuffer)) {
            ::close(std::exchange(m_netlink, -1));
            return std::nullopt;
        }
        StatisticsParsers::LinkDump links = StatisticsParsers::linkDump(m_linkDump);
        if (!links.interrupted)
            return links.counters;
    }
    return std::nullopt;
}

std::optional<QString> StatisticsReadsLinux::readPrimaryInterface() {
    const auto route = m_route.read(mostFileBytes);
    if (auto primary = StatisticsParsers::primaryInterface(route, std::nullopt))
        return primary;
    const auto ipv6 = m_ipv6Route.read(mostFileBytes);
    return StatisticsParsers::primaryInterface(std::nullopt, ipv6);
}

std::optional<VolumeMetrics> StatisticsReadsLinux::measure(const StatisticsParsers::Mount& mount) {
    const QByteArray at = QFile::encodeName(m_root + mount.path.mid(1));
    struct statfs info {};
    int status = -1;
    if (StatisticsParsers::isFuse(mount.type)) {
        std::shared_ptr<FuseQuery>& query = m_fuse[mount.path];
        if (!query || query->done) {
            query = std::make_shared<FuseQuery>();
            std::thread([query, statFs = m_statFs, at] {
                struct statfs answer {};
                const int result = statFs(at, &answer);
                const std::lock_guard lock(query->mutex);
                query->status = result;
                query->info = answer;
                query->done = true;
                query->finished.notify_all();
            }).detach();
        }
        std::unique_lock lock(query->mutex);
        if (!query->finished.wait_for(lock, fuseTimeLimit, [&query] { return query->done; })) {
            const auto last = m_lastFuse.constFind(mount.path);
            return last != m_lastFuse.cend() ? std::optional<VolumeMetrics>(*last) : std::nullopt;
        }
        status = query->status;
        info = query->info;
    } else {
        status = m_statFs(at, &info);
    }
    if (status != 0)
        return std::nullopt;
    const unsigned __int128 unit = info.f_frsize > 0 ? quint64(info.f_frsize) : quint64(info.f_bsize);
    const unsigned __int128 total = unit * quint64(info.f_blocks);
    const unsigned __int128 free = unit * quint64(info.f_bavail);
    if (total == 0 || total > std::numeric_limits<quint64>::max() || total < free)
        return std::nullopt;
    VolumeMetrics volume;
    volume.path = mount.path;
    volume.name = mount.path == QStringLiteral("/") ? QStringLiteral("System Disk")
                                                    : mount.path.section(QLatin1Char('/'), -1);
    volume.total = quint64(total);
    volume.available = quint64(free);
    int words[2] = {};
    static_assert(sizeof words == sizeof info.f_fsid);
    std::memcpy(words, &info.f_fsid, sizeof words);
    volume.identity = QStringLiteral("%1:%2:%3").arg(words[0]).arg(words[1]).arg(mount.path);
    if (StatisticsParsers::isFuse(mount.type))
        m_lastFuse.insert(mount.path, volume);
    return volume;
}

std::optional<QList<VolumeMetrics>> StatisticsReadsLinux::readVolumes() {
    const auto mountinfo = readFile(m_root + QStringLiteral("proc/self/mountinfo"));
    if (!mountinfo)
        return std::nullopt;
    auto mounts = StatisticsParsers::mounts(*mountinfo);
    if (!mounts)
        return std::nullopt;
    // A chroot's table lacks the mount of its root, whose volume is measured where it stands.
    if (!StatisticsParsers::listsRoot(*mountinfo))
        mounts->prepend(StatisticsParsers::Mount{QStringLiteral("/"), {}, {}, {}, {}});
    QList<VolumeMetrics> volumes;
    for (const StatisticsParsers::Mount& mount : *mounts) {
        if (auto volume = measure(mount))
            volumes.append(*volume);
    }
    return volumes;
}

std::optional<MemoryPressure> StatisticsReadsLinux::readMemoryPressure() {
    const auto psi = m_pressure.read(4096);
    // The kernel adds the whole memory table up anew for every read of it: the sample's memory read is
    // taken once more here, where a second read would cost as much again each second.
    const std::optional<QByteArrayView> unshared = std::exchange(m_meminfoUnshared, std::nullopt);
    const auto meminfo = unshared ? unshared : m_meminfo.read(mostFileBytes);
    if (!meminfo && !psi)
        return std::nullopt;
    return StatisticsParsers::memoryPressure(psi, meminfo.value_or(QByteArrayView()));
}

std::optional<ThermalLevel> StatisticsReadsLinux::readThermalLevel() {
    using Trip = StatisticsParsers::Trip;
    if (!m_zones) {
        m_zones.emplace();
        const QDir thermal(m_root + QStringLiteral("sys/class/thermal"));
        for (const QString& name : thermal.entryList({QStringLiteral("thermal_zone*")},
                                                     QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
            const QString zone = thermal.filePath(name) + QLatin1Char('/');
            Zone files{KernelFile(encoded(zone + QStringLiteral("temp"))), {}};
            for (int trip = 0; QFile::exists(zone + QStringLiteral("trip_point_%1_type").arg(trip)); ++trip) {
                const QString prefix = zone + QStringLiteral("trip_point_%1_").arg(trip);
                files.trips.emplace_back(KernelFile(encoded(prefix + QStringLiteral("type"))),
                                         KernelFile(encoded(prefix + QStringLiteral("temp"))));
            }
            m_zones->push_back(std::move(files));
        }
        const QDir cpus(m_root + QStringLiteral("sys/devices/system/cpu"));
        for (const QString& cpu : cpus.entryList({QStringLiteral("cpu[0-9]*")},
                                                 QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
            for (const char* counter : {"core_throttle_count", "package_throttle_count"}) {
                const QString path =
                    cpus.filePath(cpu) + QStringLiteral("/thermal_throttle/") + QLatin1String(counter);
                if (QFile::exists(path))
                    m_throttleCounters.emplace_back(encoded(path));
            }
        }
    }
    QList<StatisticsParsers::Zone> zones;
    for (Zone& files : *m_zones) {
        const auto celsius = millidegrees(files.temperature);
        if (!celsius)
            continue;
        StatisticsParsers::Zone reading{*celsius, {}};
        for (auto& [typeFile, temperatureFile] : files.trips) {
            const auto type = typeFile.read(64);
            const QByteArrayView kind = type ? type->trimmed() : QByteArrayView();
            const auto at = millidegrees(temperatureFile);
            if (!type || !at)
                continue;
            const Trip::Kind tripKind = kind == "critical"  ? Trip::Kind::critical
                                        : kind == "hot"     ? Trip::Kind::hot
                                        : kind == "passive" ? Trip::Kind::passive
                                                            : Trip::Kind::active;
            // Zones that leave a trip unset report it at zero or below.
            if (*at > 0)
                reading.trips.append({tripKind, *at});
        }
        zones.append(reading);
    }
    // The processors' own throttle counts: a rise since the last read means they are being slowed.
    std::optional<quint64> throttled;
    for (KernelFile& file : m_throttleCounters) {
        if (const auto value = counter(file))
            throttled = throttled.value_or(0) + *value;
    }
    const bool rising = throttled && m_throttleCount && *throttled > *m_throttleCount;
    m_throttleCount = throttled;
    return StatisticsParsers::thermalLevel(zones, rising);
}

QList<double> StatisticsReadsLinux::readLoadAverages() {
    const auto text = m_loadavg.read(256);
    if (!text)
        return {};
    QList<double> averages;
    averages.reserve(3);
    qsizetype at = 0;
    for (int i = 0; i < 3; ++i) {
        while (at < text->size() && isBlank(text->at(at)))
            ++at;
        const qsizetype start = at;
        while (at < text->size() && !isBlank(text->at(at)))
            ++at;
        bool ok = false;
        const double value = text->sliced(start, at - start).toDouble(&ok);
        if (!ok)
            return {};
        averages.append(value);
    }
    return averages;
}

SystemInformation StatisticsReadsLinux::readSystemInformation() {
    return m_information.read();
}

std::optional<OwnUsage> StatisticsReadsLinux::readOwnUsage() {
    return m_information.readOwnUsage();
}

bool StatisticsReadsLinux::readLowPowerMode() {
    // The service sets the firmware's profile itself where there is one; where there is none (most
    // desktops) its word is the only one, and the file is not read while it speaks.
    if (const std::optional<bool> word = m_profiles ? m_profiles->powerSaver() : std::nullopt)
        return *word;
    return m_information.readLowPowerProfile();
}

std::optional<DiskCounters> StatisticsReadsLinux::readDiskCounters() {
    const auto stats = m_diskstats.read(mostFileBytes);
    const auto lines = stats ? StatisticsParsers::diskStats(*stats) : std::nullopt;
    if (!lines)
        return std::nullopt;
    const auto text = [](const QString& path) {
        const auto bytes = readFile(path, 4096);
        return bytes ? QString::fromUtf8(bytes->trimmed()) : QString();
    };
    DiskCounters counters;
    ++m_diskReads;
    for (const StatisticsParsers::DiskLine& line : *lines) {
        if (line.name.contains(QLatin1Char('/')))
            continue;
        Disk& disk = m_disks[line.name];
        disk.seenAt = m_diskReads;
        if (disk.isPartition)
            continue;
        // A kept sequence file that still reads says the disk's folder is there; without one (a new name,
        // a disk gone and back, a kernel without sequence numbers) the folder is looked for.
        const QString block = m_root + QStringLiteral("sys/block/") + line.name;
        std::optional<QByteArrayView> sequenceBytes = disk.sequenceFile.path().isEmpty()
                                                          ? std::nullopt
                                                          : disk.sequenceFile.read(4096);
        if (!sequenceBytes) {
            // Partitions have no folder of their own under /sys/block, and a name stays a partition.
            if (!QFileInfo::exists(block)) {
                disk.isPartition = true;
                continue;
            }
            disk.sequenceFile = KernelFile(encoded(block + QStringLiteral("/diskseq")));
            sequenceBytes = disk.sequenceFile.read(4096);
        }
        const QByteArrayView sequence = sequenceBytes ? sequenceBytes->trimmed() : QByteArrayView();
        if (disk.sequence != sequence || (!disk.counter && sequence.isEmpty())) {
            disk.sequence = sequence.toByteArray();
            disk.counter.reset();
            const QStringList numbers = text(block + QStringLiteral("/dev")).split(QLatin1Char(':'));
            // Only a disk with a device behind it is one the user owns; loop, zram, dm and md are not.
            if (QFileInfo::exists(block + QStringLiteral("/device")) && numbers.size() == 2 && !sequence.isEmpty()) {
                DiskCounter counter;
                counter.id = QStringLiteral("%1:%2")
                                 .arg(quint64(makedev(numbers[0].toUInt(), numbers[1].toUInt())))
                                 .arg(QString::fromUtf8(disk.sequence));
                counter.bsdName = line.name;
                // A virtual or NVMe disk gives its vendor as a PCI number ("0x1af4"), no name to show.
                QString vendor = text(block + QStringLiteral("/device/vendor")).simplified();
                if (vendor.startsWith(QStringLiteral("0x")))
                    vendor.clear();
                counter.name = (vendor + QLatin1Char(' ') + text(block + QStringLiteral("/device/model"))).simplified();
                if (counter.name.isEmpty())
                    counter.name = line.name;
                const QString devicePath = QFileInfo(block + QStringLiteral("/device")).canonicalFilePath();
                counter.isExternal = text(block + QStringLiteral("/removable")) == QStringLiteral("1") ||
                                     devicePath.contains(QStringLiteral("/usb")) ||
                                     devicePath.contains(QStringLiteral("/thunderbolt"));
                disk.counter = counter;
            }
        }
        if (!disk.counter) {
            // Loop, RAM, compressed-RAM, device-mapper and RAID devices are views of other storage, not
            // disks that could not be identified.
            if (!isVirtualDisk(line.name, block))
                ++counters.unclassifiedDevices;
            continue;
        }
        if (counters.devices.size() >= DiskCounters::mostDisks) {
            counters.isTruncated = true;
            continue;
        }
        DiskCounter counter = *disk.counter;
        // Sectors here are always 512 bytes, whatever the disk's own.
        if (line.sectorsRead <= std::numeric_limits<quint64>::max() / 512)
            counter.bytesRead = line.sectorsRead * 512;
        if (line.sectorsWritten <= std::numeric_limits<quint64>::max() / 512)
            counter.bytesWritten = line.sectorsWritten * 512;
        counters.devices.append(counter);
    }
    // Names gone from the table are forgotten, with their files: loop devices come and go by the hundred.
    std::erase_if(m_disks, [this](const auto& entry) { return entry.second.seenAt != m_diskReads; });
    return counters;
}

} // namespace talvorn::platform
