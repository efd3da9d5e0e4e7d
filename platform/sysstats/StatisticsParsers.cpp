#include "platform/sysstats/StatisticsParsers.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <utility>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>

namespace talvorn::platform {

namespace {

QList<QByteArrayView> lines(QByteArrayView text) {
    QList<QByteArrayView> result;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        result.append(text.sliced(start, end - start));
        start = end + 1;
    }
    return result;
}

// The field at or after `i` of a line split on runs of blanks and tabs, with `i` moved past it; empty
// once the line has no more.
QByteArrayView nextField(QByteArrayView line, qsizetype& i) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    const qsizetype start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t')
        ++i;
    return line.sliced(start, i - start);
}

// Fields split on runs of blanks and tabs.
QList<QByteArrayView> fields(QByteArrayView line) {
    QList<QByteArrayView> result;
    qsizetype i = 0;
    for (QByteArrayView field = nextField(line, i); !field.isEmpty(); field = nextField(line, i))
        result.append(field);
    return result;
}

// Calls `line` with each line of the text, without the newline, until it returns false. The parsers of
// files read every sample walk them in place rather than list their lines.
template <typename Line> void forEachLine(QByteArrayView text, Line line) {
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        if (!line(text.sliced(start, end - start)))
            return;
        start = end + 1;
    }
}

// The first N fields of a line, split as fields() splits; how many were found, at most N.
template <qsizetype N> qsizetype firstFields(QByteArrayView line, QByteArrayView (&out)[N]) {
    qsizetype found = 0;
    qsizetype i = 0;
    for (QByteArrayView field; found < N && !(field = nextField(line, i)).isEmpty();)
        out[found++] = field;
    return found;
}

std::optional<quint64> number(QByteArrayView text, int base = 10) {
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, base);
    return ok ? std::optional<quint64>(value) : std::nullopt;
}

// The meminfo lines the statistics use, in bytes; a line that is not "Key: value [kB]" is left out.
// A fixed table, since the file is read every sample and most of its lines are of no interest.
class Meminfo {
public:
    explicit Meminfo(QByteArrayView meminfo) {
        qsizetype start = 0;
        while (start < meminfo.size()) {
            qsizetype end = meminfo.indexOf('\n', start);
            if (end < 0)
                end = meminfo.size();
            const QByteArrayView line = meminfo.sliced(start, end - start);
            start = end + 1;
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const int key = indexOf(line.first(colon));
            if (key < 0)
                continue;
            QByteArrayView rest[2];
            const qsizetype found = firstFields(line.sliced(colon + 1), rest);
            if (found == 0)
                continue;
            const auto value = number(rest[0]);
            if (!value)
                continue;
            const bool kibibytes = found > 1 && rest[1] == "kB";
            if (kibibytes && *value > std::numeric_limits<quint64>::max() / 1024)
                continue;
            m_values[key] = kibibytes ? *value * 1024 : *value;
        }
    }
    quint64 value(const char* key) const { return contains(key) ? *m_values[indexOf(key)] : 0; }
    bool contains(const char* key) const {
        const int index = indexOf(key);
        return index >= 0 && m_values[index].has_value();
    }

private:
    static constexpr const char* keys[] = {"MemTotal",       "MemAvailable", "AnonPages",  "Shmem",
                                           "SUnreclaim",     "KernelStack",  "PageTables", "SecPageTables",
                                           "Percpu",         "Hugetlb",      "Zswap",      "Active(file)",
                                           "Inactive(file)", "SwapTotal",    "SwapFree",   "Cached",
                                           "SReclaimable",   "Buffers"};
    static int indexOf(QByteArrayView key) {
        for (int i = 0; i < int(std::size(keys)); ++i)
            if (key == QByteArrayView(keys[i]))
                return i;
        return -1;
    }
    std::optional<quint64> m_values[std::size(keys)];
};

bool addTo(quint64& sum, quint64 value) {
    return !__builtin_add_overflow(sum, value, &sum);
}

std::optional<double> psiAverage(QByteArrayView psi, QByteArrayView kind) {
    std::optional<double> average;
    forEachLine(psi, [&](QByteArrayView line) {
        QByteArrayView first[1];
        if (firstFields(line, first) == 0 || first[0] != kind)
            return true;
        // Only a whole field that starts with it counts.
        for (qsizetype at = line.indexOf("avg10="); at >= 0; at = line.indexOf("avg10=", at + 1)) {
            if (at > 0 && line[at - 1] != ' ' && line[at - 1] != '\t')
                continue;
            qsizetype end = at;
            while (end < line.size() && line[end] != ' ' && line[end] != '\t')
                ++end;
            bool ok = false;
            const double value = line.sliced(at + 6, end - at - 6).toDouble(&ok);
            if (ok) {
                average = value;
                return false;
            }
        }
        return true;
    });
    return average;
}

template <typename T> bool copyOut(QByteArrayView bytes, qsizetype offset, T& out) {
    if (offset < 0 || bytes.size() - offset < qsizetype(sizeof(T)))
        return false;
    std::memcpy(&out, bytes.data() + offset, sizeof(T));
    return true;
}

qsizetype aligned(qsizetype length) {
    return (length + NLMSG_ALIGNTO - 1) & ~qsizetype(NLMSG_ALIGNTO - 1);
}

} // namespace

std::optional<QList<CPUTicks>> StatisticsParsers::processorTicks(QByteArrayView stat) {
    QList<CPUTicks> processors;
    // One allocation for the list: the processor lines are counted first.
    qsizetype expected = 0;
    for (qsizetype at = stat.indexOf("\ncpu"); at >= 0 && expected < mostProcessors; at = stat.indexOf("\ncpu", at + 4))
        ++expected;
    processors.reserve(expected);
    bool wellFormed = true;
    forEachLine(stat, [&](QByteArrayView line) {
        if (line.size() < 4 || !line.startsWith("cpu") || line[3] < '0' || line[3] > '9')
            return true;
        QByteArrayView parts[9];
        const qsizetype found = firstFields(line, parts);
        if (found < 5)
            return wellFormed = false;
        // user nice system idle iowait irq softirq steal; guest time is already inside user and nice.
        quint64 values[8] = {};
        for (qsizetype i = 1; i < found; ++i) {
            const auto value = number(parts[i]);
            if (!value)
                return wellFormed = false;
            values[i - 1] = *value;
        }
        if (processors.size() == mostProcessors)
            return wellFormed = false;
        processors.append({quint32(values[0]), quint32(values[2] + values[5] + values[6] + values[7]),
                           quint32(values[3] + values[4]), quint32(values[1])});
        return true;
    });
    if (!wellFormed || processors.isEmpty())
        return std::nullopt;
    return processors;
}

std::optional<MemoryMetrics> StatisticsParsers::memory(QByteArrayView meminfo,
                                                       std::optional<QByteArrayView> swaps,
                                                       const QList<QByteArray>& zramStats) {
    const Meminfo values(meminfo);
    const auto value = [&values](const char* key) {
        return values.value(key);
    };
    MemoryMetrics metrics;
    metrics.physical = value("MemTotal");
    if (metrics.physical == 0)
        return std::nullopt;
    bool fits = addTo(metrics.app, value("AnonPages")) && addTo(metrics.app, value("Shmem"));
    for (const char* key : {"SUnreclaim", "KernelStack", "PageTables", "SecPageTables", "Percpu", "Hugetlb"})
        fits = fits && addTo(metrics.wired, value(key));
    fits = fits && addTo(metrics.compressed, value("Zswap"));
    for (const QByteArray& stat : zramStats) {
        // mm_stat: orig_data_size compr_data_size mem_used_total …; the third is what the pool holds.
        QByteArrayView parts[3];
        if (firstFields(QByteArrayView(stat).trimmed(), parts) == 3)
            fits = fits && addTo(metrics.compressed, number(parts[2]).value_or(0));
    }
    quint64 used = metrics.app;
    if (!fits || !addTo(used, metrics.wired) || !addTo(used, metrics.compressed) || used > metrics.physical)
        return std::nullopt;
    if (values.contains("MemAvailable"))
        metrics.available = std::min(value("MemAvailable"), metrics.physical);
    if (values.contains("Cached")) {
        quint64 cached = value("Cached");
        if (addTo(cached, value("SReclaimable")))
            metrics.cached = cached;
    }
    if (values.contains("Buffers"))
        metrics.buffers = value("Buffers");
    if (values.contains("Shmem"))
        metrics.shared = value("Shmem");
    quint64 fileBacked = value("Active(file)");
    if (addTo(fileBacked, value("Inactive(file)")))
        metrics.fileBacked = fileBacked;
    if (swaps) {
        // "Filename Type Size Used Priority", sizes in KiB; zram devices are compressed memory.
        quint64 total = 0;
        quint64 inUse = 0;
        bool whole = true;
        bool heading = true;
        forEachLine(*swaps, [&](QByteArrayView row) {
            if (std::exchange(heading, false))
                return true;
            QByteArrayView parts[4];
            if (firstFields(row, parts) < 4 || parts[0].startsWith("/dev/zram"))
                return true;
            const auto size = number(parts[2]);
            const auto taken = number(parts[3]);
            whole = whole && size && taken && *size <= std::numeric_limits<quint64>::max() / 1024 &&
                    *taken <= std::numeric_limits<quint64>::max() / 1024 && addTo(total, *size * 1024) &&
                    addTo(inUse, *taken * 1024);
            return true;
        });
        if (whole) {
            metrics.swapTotal = total;
            metrics.swap = inUse;
        }
    } else if (values.contains("SwapTotal") && values.contains("SwapFree") &&
               value("SwapFree") <= value("SwapTotal")) {
        metrics.swapTotal = value("SwapTotal");
        metrics.swap = value("SwapTotal") - value("SwapFree");
    }
    return metrics;
}

StatisticsParsers::LinkDump StatisticsParsers::linkDump(QByteArrayView bytes) {
    LinkDump result;
    if (bytes.size() > mostLinkDumpBytes)
        return result;
    QList<NetworkCounter> counters;
    bool done = false;
    qsizetype offset = 0;
    while (offset < bytes.size() && !done) {
        nlmsghdr header{};
        if (!copyOut(bytes, offset, header) || header.nlmsg_len < sizeof(nlmsghdr) ||
            qsizetype(header.nlmsg_len) > bytes.size() - offset)
            return result;
        if (header.nlmsg_flags & NLM_F_DUMP_INTR)
            result.interrupted = true;
        const qsizetype end = offset + qsizetype(header.nlmsg_len);
        if (header.nlmsg_type == NLMSG_ERROR)
            return result;
        if (header.nlmsg_type == NLMSG_DONE) {
            int status = 0;
            if (copyOut(bytes, offset + qsizetype(NLMSG_HDRLEN), status) && status < 0)
                return result;
            done = true;
        } else if (header.nlmsg_type == RTM_NEWLINK) {
            ifinfomsg info{};
            const qsizetype infoAt = offset + qsizetype(NLMSG_HDRLEN);
            if (infoAt + qsizetype(sizeof info) > end || !copyOut(bytes, infoAt, info))
                return result;
            QString name;
            std::optional<rtnl_link_stats64> stats;
            qsizetype at = infoAt + aligned(sizeof info);
            while (at < end) {
                rtattr attribute{};
                if (end - at < qsizetype(sizeof attribute) || !copyOut(bytes, at, attribute) ||
                    attribute.rta_len < sizeof attribute || qsizetype(attribute.rta_len) > end - at)
                    return result;
                const QByteArrayView payload = bytes.sliced(
                    at + qsizetype(RTA_LENGTH(0)), qsizetype(attribute.rta_len) - qsizetype(RTA_LENGTH(0)));
                if (attribute.rta_type == IFLA_IFNAME) {
                    QByteArrayView raw = payload.first(std::min<qsizetype>(payload.size(), 16));
                    const qsizetype nul = raw.indexOf('\0');
                    name = QString::fromUtf8(nul >= 0 ? raw.first(nul) : raw);
                } else if (attribute.rta_type == IFLA_STATS64 &&
                           payload.size() >= qsizetype(sizeof(rtnl_link_stats64))) {
                    rtnl_link_stats64 values{};
                    std::memcpy(&values, payload.data(), sizeof values);
                    stats = values;
                }
                at += aligned(attribute.rta_len);
            }
            // Up, running and no loopback, with the same bit values as everywhere.
            if ((info.ifi_flags & 0x49) == 0x41 && !name.isEmpty() && stats && info.ifi_index > 0)
                counters.append({name, quint32(info.ifi_index), stats->rx_bytes, stats->tx_bytes,
                                 stats->rx_packets, stats->tx_packets, stats->rx_errors, stats->tx_errors,
                                 stats->rx_dropped});
        }
        offset = std::min<qsizetype>(bytes.size(), offset + aligned(header.nlmsg_len));
    }
    if (!done || result.interrupted)
        return result;
    std::stable_sort(counters.begin(), counters.end(), [](const NetworkCounter& a, const NetworkCounter& b) {
        return naturalLess(a.name, b.name);
    });
    result.counters = counters;
    return result;
}

std::optional<QString> StatisticsParsers::primaryInterface(std::optional<QByteArrayView> route,
                                                           std::optional<QByteArrayView> ipv6Route) {
    constexpr quint64 up = 0x1;
    constexpr quint64 reject = 0x200;
    // The best route's interface so far, made a string once at the end.
    std::optional<QByteArrayView> best;
    quint64 bestMetric = 0;
    const auto consider = [&](QByteArrayView name, quint64 metric) {
        if (!best || metric < bestMetric) {
            best = name;
            bestMetric = metric;
        }
    };
    if (route) {
        bool heading = true;
        forEachLine(*route, [&](QByteArrayView row) {
            if (std::exchange(heading, false))
                return true;
            // Iface Destination Gateway Flags RefCnt Use Metric Mask …
            QByteArrayView parts[8];
            if (firstFields(row, parts) < 8 || parts[1] != "00000000" || parts[7] != "00000000")
                return true;
            const auto flags = number(parts[3], 16);
            const auto metric = number(parts[6]);
            if (flags && metric && (*flags & up) && !(*flags & reject))
                consider(parts[0], *metric);
            return true;
        });
    }
    if (!best && ipv6Route) {
        forEachLine(*ipv6Route, [&](QByteArrayView row) {
            // destination prefix source prefix next-hop metric references use flags interface
            QByteArrayView parts[10];
            if (firstFields(row, parts) < 10 || parts[0] != QByteArrayView("00000000000000000000000000000000") ||
                parts[1] != "00" || parts[9] == "lo")
                return true;
            const auto flags = number(parts[8], 16);
            const auto metric = number(parts[5], 16);
            if (flags && metric && (*flags & up) && !(*flags & reject))
                consider(parts[9], *metric);
            return true;
        });
    }
    return best ? std::optional<QString>(QString::fromUtf8(*best)) : std::nullopt;
}

QString StatisticsParsers::unescapeMountField(QByteArrayView field) {
    QByteArray path;
    path.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArrayView digits = field.sliced(i + 1, 3);
            bool ok = true;
            for (const char c : digits)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                path.append(char(((digits[0] - '0') << 6) | ((digits[1] - '0') << 3) | (digits[2] - '0')));
                i += 3;
                continue;
            }
        }
        path.append(field[i]);
    }
    return QString::fromUtf8(path);
}

bool StatisticsParsers::isFuse(const QString& type) {
    return type == QStringLiteral("fuseblk");
}

bool StatisticsParsers::listsRoot(QByteArrayView mountinfo) {
    for (const QByteArrayView line : lines(mountinfo)) {
        const QList<QByteArrayView> parts = fields(line);
        if (parts.size() > 4 && parts[4] == QByteArrayView("/"))
            return true;
    }
    return false;
}

std::optional<QList<StatisticsParsers::Mount>> StatisticsParsers::mounts(QByteArrayView mountinfo) {
    static const QSet<QString> localTypes{
        QStringLiteral("ext2"),     QStringLiteral("ext3"),     QStringLiteral("ext4"),
        QStringLiteral("xfs"),      QStringLiteral("btrfs"),    QStringLiteral("f2fs"),
        QStringLiteral("vfat"),     QStringLiteral("exfat"),    QStringLiteral("ntfs"),
        QStringLiteral("ntfs3"),    QStringLiteral("fuseblk"),  QStringLiteral("hfsplus"),
        QStringLiteral("jfs"),      QStringLiteral("udf"),      QStringLiteral("iso9660"),
        QStringLiteral("nilfs2"),   QStringLiteral("bcachefs"), QStringLiteral("zfs"),
        QStringLiteral("reiserfs"), QStringLiteral("msdos")};
    QList<Mount> result;
    QSet<QPair<QString, QString>> seen;
    for (const QByteArrayView line : lines(mountinfo)) {
        const QList<QByteArrayView> parts = fields(line);
        const qsizetype separator = parts.indexOf(QByteArrayView("-"));
        if (parts.size() < 10 || separator < 6 || separator + 2 >= parts.size())
            continue;
        Mount mount{unescapeMountField(parts[4]), QString::fromUtf8(parts[separator + 1]),
                    unescapeMountField(parts[separator + 2]), QString::fromUtf8(parts[2]),
                    unescapeMountField(parts[3])};
        const QString& path = mount.path;
        const bool shown = path == QStringLiteral("/") || path == QStringLiteral("/home") ||
                           path.startsWith(QStringLiteral("/media/")) ||
                           path.startsWith(QStringLiteral("/run/media/")) ||
                           path.startsWith(QStringLiteral("/mnt/"));
        const bool blockBacked =
            mount.source.startsWith(QStringLiteral("/dev/")) || mount.type == QStringLiteral("zfs");
        if (!shown || !localTypes.contains(mount.type) || !blockBacked)
            continue;
        // A file system mounted over another at the same place hides it.
        result.removeIf([&path](const Mount& earlier) { return earlier.path == path; });
        const QPair<QString, QString> key{mount.device, mount.root};
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(mount);
        if (result.size() > mostVolumes)
            return std::nullopt;
    }
    std::sort(result.begin(), result.end(), [](const Mount& a, const Mount& b) { return a.path < b.path; });
    return result;
}

std::optional<MemoryPressure> StatisticsParsers::memoryPressure(std::optional<QByteArrayView> psi,
                                                                QByteArrayView meminfo) {
    const Meminfo values(meminfo);
    std::optional<double> availablePercent;
    if (values.value("MemTotal") > 0 && values.contains("MemAvailable"))
        availablePercent = 100.0 * double(values.value("MemAvailable")) / double(values.value("MemTotal"));
    const std::optional<double> some = psi ? psiAverage(*psi, "some") : std::nullopt;
    const std::optional<double> full = psi ? psiAverage(*psi, "full") : std::nullopt;
    if (!some && !full && !availablePercent)
        return std::nullopt;
    if ((full && *full >= criticalFullStall) || (availablePercent && *availablePercent < criticalAvailable))
        return MemoryPressure::critical;
    if ((some && *some >= warningSomeStall) || (availablePercent && *availablePercent < warningAvailable))
        return MemoryPressure::warning;
    return MemoryPressure::normal;
}

std::optional<ThermalLevel> StatisticsParsers::thermalLevel(const QList<Zone>& zones, bool throttling) {
    if (zones.isEmpty())
        return std::nullopt;
    ThermalLevel level = throttling ? ThermalLevel::serious : ThermalLevel::nominal;
    const auto raise = [&level](ThermalLevel to) {
        level = std::max(level, to);
    };
    for (const Zone& zone : zones) {
        for (const Trip& trip : zone.trips) {
            if (trip.kind == Trip::Kind::active)
                continue;
            if ((trip.kind == Trip::Kind::hot || trip.kind == Trip::Kind::critical) &&
                zone.celsius >= trip.celsius - criticalTripMargin)
                raise(ThermalLevel::critical);
            if (trip.kind == Trip::Kind::passive && zone.celsius >= trip.celsius)
                raise(ThermalLevel::serious);
            if (zone.celsius >= trip.celsius - fairTripMargin)
                raise(ThermalLevel::fair);
        }
    }
    return level;
}

bool StatisticsParsers::isInterfaceName(const QString& name) {
    const QByteArray bytes = name.toUtf8();
    if (bytes.size() > interfaceNameBytes)
        return false;
    return std::all_of(bytes.begin(), bytes.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '-' || c == '_';
    });
}

bool StatisticsParsers::naturalLess(const QString& a, const QString& b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            QStringView runA = QStringView(a).sliced(i, endA - i);
            QStringView runB = QStringView(b).sliced(j, endB - j);
            while (runA.size() > 1 && runA.front() == QLatin1Char('0'))
                runA = runA.sliced(1);
            while (runB.size() > 1 && runB.front() == QLatin1Char('0'))
                runB = runB.sliced(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (const int order = runA.compare(runB); order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        const QChar x = a[i].toCaseFolded();
        const QChar y = b[j].toCaseFolded();
        if (x != y)
            return x < y;
        ++i;
        ++j;
    }
    if ((a.size() - i) != (b.size() - j))
        return (a.size() - i) < (b.size() - j);
    return a < b;
}

std::optional<QList<StatisticsParsers::DiskLine>> StatisticsParsers::diskStats(QByteArrayView diskstats) {
    QList<DiskLine> lines;
    lines.reserve(std::min<qsizetype>(diskstats.count('\n') + 1, 4097));
    bool wellFormed = true;
    forEachLine(diskstats, [&](QByteArrayView row) {
        QByteArrayView fields[14];
        if (firstFields(row, fields) < 14)
            return true;
        const auto read = number(fields[5]);
        const auto written = number(fields[9]);
        if (!read || !written)
            return wellFormed = false;
        lines.append(DiskLine{QString::fromUtf8(fields[2]), *read, *written});
        return wellFormed = lines.size() <= 4096;
    });
    if (!wellFormed)
        return std::nullopt;
    return lines;
}

} // namespace talvorn::platform
