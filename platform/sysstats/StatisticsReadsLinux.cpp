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

std::optional<QByteArrayView> view(const std::optional<QByteArray>& bytes) {
    return bytes ? std::optional<QByteArrayView>(*bytes) : std::nullopt;
}

std::optional<double> millidegrees(const QString& path) {
    const auto text = readFile(path, 64);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qlonglong value = text->trimmed().toLongLong(&ok);
    return ok ? std::optional<double>(double(value) / 1000.0) : std::nullopt;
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
    if (!m_statFs)
        m_statFs = [](const QByteArray& path, struct statfs* out) {
            return ::statfs(path.constData(), out);
        };
}

StatisticsReadsLinux::~StatisticsReadsLinux() = default;

std::optional<QList<CPUTicks>> StatisticsReadsLinux::readProcessorTicks() {
    const auto stat = readFile(m_root + QStringLiteral("proc/stat"));
    return stat ? StatisticsParsers::processorTicks(*stat) : std::nullopt;
}

std::optional<MemoryMetrics> StatisticsReadsLinux::readMemoryMetrics() {
    const auto meminfo = readFile(m_root + QStringLiteral("proc/meminfo"));
    if (!meminfo)
        return std::nullopt;
    if (!m_zramStats) {
        m_zramStats = QStringList();
        const QDir block(m_root + QStringLiteral("sys/block"));
        for (const QString& device :
             block.entryList({QStringLiteral("zram*")}, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot))
            m_zramStats->append(block.filePath(device) + QStringLiteral("/mm_stat"));
    }
    QList<QByteArray> zram;
    for (const QString& path : std::as_const(*m_zramStats)) {
        if (const auto stat = readFile(path, 4096))
            zram.append(*stat);
    }
    const auto swaps = readFile(m_root + QStringLiteral("proc/swaps"));
    return StatisticsParsers::memory(*meminfo, view(swaps), zram);
}

std::optional<QByteArray> StatisticsReadsLinux::dumpLinks() {
    Socket socket{::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE)};
    if (socket.descriptor < 0)
        return std::nullopt;
    const timeval timeout{netlinkTimeoutSeconds, 0};
    ::setsockopt(socket.descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    struct {
        nlmsghdr header;
        ifinfomsg info;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.info.ifi_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket.descriptor, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0)
        return std::nullopt;
    QByteArray dump;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ::recv(socket.descriptor, buffer.data(), size_t(buffer.size()), MSG_TRUNC);
        if (got < 0 && errno == EINTR)
            continue;
        // A datagram larger than the buffer was cut: the parser would see a short message.
        if (got <= 0 || got > buffer.size())
            return std::nullopt;
        if (dump.size() + got > StatisticsParsers::mostLinkDumpBytes)
            return std::nullopt;
        dump.append(buffer.constData(), got);
        if (endsDump(buffer.constData(), got))
            return dump;
    }
}

std::optional<QList<NetworkCounter>> StatisticsReadsLinux::readNetworkCounters() {
    // The table changing during the dump is asked about once more, then given up for this read.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const auto dump = dumpLinks();
        if (!dump)
            return std::nullopt;
        StatisticsParsers::LinkDump links = StatisticsParsers::linkDump(*dump);
        if (!links.interrupted)
            return links.counters;
    }
    return std::nullopt;
}

std::optional<QString> StatisticsReadsLinux::readPrimaryInterface() {
    const auto route = readFile(m_root + QStringLiteral("proc/net/route"));
    if (auto primary = StatisticsParsers::primaryInterface(view(route), std::nullopt))
        return primary;
    const auto ipv6 = readFile(m_root + QStringLiteral("proc/net/ipv6_route"));
    return StatisticsParsers::primaryInterface(std::nullopt, view(ipv6));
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
    volume.name = mount.path == QStringLiteral("/") ? QStringLiteral("Startup Disk")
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
    const auto mounts = StatisticsParsers::mounts(*mountinfo);
    if (!mounts)
        return std::nullopt;
    QList<VolumeMetrics> volumes;
    for (const StatisticsParsers::Mount& mount : *mounts) {
        if (auto volume = measure(mount))
            volumes.append(*volume);
    }
    return volumes;
}

std::optional<MemoryPressure> StatisticsReadsLinux::readMemoryPressure() {
    const auto meminfo = readFile(m_root + QStringLiteral("proc/meminfo"));
    const auto psi = readFile(m_root + QStringLiteral("proc/pressure/memory"), 4096);
    if (!meminfo && !psi)
        return std::nullopt;
    return StatisticsParsers::memoryPressure(view(psi), meminfo.value_or(QByteArray()));
}

std::optional<ThermalLevel> StatisticsReadsLinux::readThermalLevel() {
    using Trip = StatisticsParsers::Trip;
    if (!m_zones) {
        m_zones = QList<Zone>();
        const QDir thermal(m_root + QStringLiteral("sys/class/thermal"));
        for (const QString& name : thermal.entryList({QStringLiteral("thermal_zone*")},
                                                     QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
            const QString zone = thermal.filePath(name) + QLatin1Char('/');
            Zone files{zone + QStringLiteral("temp"), {}};
            for (int trip = 0; QFile::exists(zone + QStringLiteral("trip_point_%1_type").arg(trip)); ++trip) {
                const QString prefix = zone + QStringLiteral("trip_point_%1_").arg(trip);
                files.trips.append({prefix + QStringLiteral("type"), prefix + QStringLiteral("temp")});
            }
            m_zones->append(files);
        }
        const QDir cpus(m_root + QStringLiteral("sys/devices/system/cpu"));
        for (const QString& cpu : cpus.entryList({QStringLiteral("cpu[0-9]*")},
                                                 QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
            for (const char* counter : {"core_throttle_count", "package_throttle_count"}) {
                const QString path =
                    cpus.filePath(cpu) + QStringLiteral("/thermal_throttle/") + QLatin1String(counter);
                if (QFile::exists(path))
                    m_throttleCounters.append(path);
            }
        }
    }
    QList<StatisticsParsers::Zone> zones;
    for (const Zone& files : std::as_const(*m_zones)) {
        const auto celsius = millidegrees(files.temperature);
        if (!celsius)
            continue;
        StatisticsParsers::Zone reading{*celsius, {}};
        for (const auto& [typeFile, temperatureFile] : files.trips) {
            const auto type = readFile(typeFile, 64);
            const auto at = millidegrees(temperatureFile);
            if (!type || !at)
                continue;
            const QByteArray kind = type->trimmed();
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
    for (const QString& path : std::as_const(m_throttleCounters)) {
        const auto text = readFile(path, 64);
        bool ok = false;
        const quint64 value = text ? text->trimmed().toULongLong(&ok) : 0;
        if (ok)
            throttled = throttled.value_or(0) + value;
    }
    const bool rising = throttled && m_throttleCount && *throttled > *m_throttleCount;
    m_throttleCount = throttled;
    return StatisticsParsers::thermalLevel(zones, rising);
}

QList<double> StatisticsReadsLinux::readLoadAverages() {
    const auto text = readFile(m_root + QStringLiteral("proc/loadavg"), 256);
    if (!text)
        return {};
    const QList<QByteArray> parts = text->simplified().split(' ');
    if (parts.size() < 3)
        return {};
    QList<double> averages;
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        const double value = parts[i].toDouble(&ok);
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
    const auto stats = readFile(m_root + QStringLiteral("proc/diskstats"));
    const auto lines = stats ? StatisticsParsers::diskStats(*stats) : std::nullopt;
    if (!lines)
        return std::nullopt;
    const auto text = [](const QString& path) {
        const auto bytes = readFile(path, 4096);
        return bytes ? QString::fromUtf8(bytes->trimmed()) : QString();
    };
    DiskCounters counters;
    for (const StatisticsParsers::DiskLine& line : *lines) {
        // Partitions have no folder of their own under /sys/block.
        const QString block = m_root + QStringLiteral("sys/block/") + line.name;
        if (line.name.contains(QLatin1Char('/')) || !QFileInfo::exists(block))
            continue;
        const QString sequence = text(block + QStringLiteral("/diskseq"));
        Disk& disk = m_disks[line.name];
        if (disk.sequence != sequence || (!disk.counter && sequence.isEmpty())) {
            disk = Disk{sequence, std::nullopt};
            const QStringList numbers = text(block + QStringLiteral("/dev")).split(QLatin1Char(':'));
            // Only a disk with a device behind it is one the user owns; loop, zram, dm and md are not.
            if (QFileInfo::exists(block + QStringLiteral("/device")) && numbers.size() == 2 && !sequence.isEmpty()) {
                DiskCounter counter;
                counter.id = QStringLiteral("%1:%2")
                                 .arg(quint64(makedev(numbers[0].toUInt(), numbers[1].toUInt())))
                                 .arg(sequence);
                counter.bsdName = line.name;
                counter.name = text(block + QStringLiteral("/device/model"));
                if (counter.name.isEmpty())
                    counter.name = line.name;
                counter.isExternal = text(block + QStringLiteral("/removable")) == QStringLiteral("1") ||
                                     QFileInfo(block + QStringLiteral("/device")).canonicalFilePath().contains(
                                         QStringLiteral("/usb"));
                disk.counter = counter;
            }
        }
        if (!disk.counter) {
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
    return counters;
}

} // namespace talvorn::platform
