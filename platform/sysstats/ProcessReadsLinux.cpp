#include "platform/sysstats/ProcessReadsLinux.h"

#include "platform/sysstats/SystemInformationLinux.h"

#include <QDir>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

// A small /proc file in one read: these are rendered whole on open.
std::optional<QByteArray> readSmall(const QByteArray& path) {
    const int descriptor = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return std::nullopt;
    QByteArray bytes(8192, Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        const ssize_t got = ::read(descriptor, bytes.data() + total, size_t(bytes.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ::close(descriptor);
            return std::nullopt;
        }
        total += got;
        if (got == 0 || total == bytes.size())
            break;
    }
    ::close(descriptor);
    bytes.truncate(total);
    return bytes;
}

} // namespace

ProcessReadsLinux::ProcessReadsLinux(QString root)
    : m_root(std::move(root)) {
    if (!m_root.endsWith(QLatin1Char('/')))
        m_root.append(QLatin1Char('/'));
}

double ProcessReadsLinux::ticksPerSecond() {
    const long ticks = ::sysconf(_SC_CLK_TCK);
    return ticks > 0 ? double(ticks) : 100.0;
}

std::optional<ProcessReadsLinux::Stat> ProcessReadsLinux::stat(QByteArrayView line) {
    const qsizetype open = line.indexOf('(');
    const qsizetype close = line.lastIndexOf(')');
    if (open < 0 || close < open)
        return std::nullopt;
    const QList<QByteArray> fields = line.sliced(close + 1).toByteArray().simplified().split(' ');
    // After the name: state is field 3, utime 14, stime 15 and starttime 22 of the kernel's numbering.
    if (fields.size() < 20)
        return std::nullopt;
    bool userOk = false;
    bool systemOk = false;
    bool startOk = false;
    const quint64 user = fields[11].toULongLong(&userOk);
    const quint64 system = fields[12].toULongLong(&systemOk);
    const quint64 start = fields[19].toULongLong(&startOk);
    if (!userOk || !systemOk || !startOk)
        return std::nullopt;
    return Stat{QString::fromUtf8(line.sliced(open + 1, close - open - 1)), user + system, start};
}

std::optional<ProcessList> ProcessReadsLinux::read() const {
    const QDir proc(m_root + QStringLiteral("proc"));
    if (!proc.exists())
        return std::nullopt;
    ProcessList list;
    const QByteArray base = QFile::encodeName(proc.path()) + '/';
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        bool numeric = false;
        const qint32 pid = entry.toInt(&numeric);
        if (!numeric || pid <= 0)
            continue;
        if (list.processes.size() >= ProcessList::mostProcesses) {
            list.isTruncated = true;
            break;
        }
        const QByteArray folder = base + entry.toLatin1() + '/';
        const auto statLine = readSmall(folder + "stat");
        const auto parsed = statLine ? stat(*statLine) : std::nullopt;
        const auto status = readSmall(folder + "status");
        if (!parsed || !status) {
            // Gone between the listing and the read.
            ++list.omitted;
            continue;
        }
        ProcessRecord record;
        record.pid = pid;
        record.launch = parsed->launch;
        record.name = parsed->name;
        record.cpuTicks = parsed->cpuTicks;
        record.footprint = SystemInformationLinux::footprint(*status).value_or(0);
        if (const auto io = readSmall(folder + "io"))
            if (const auto bytes = SystemInformationLinux::storageBytes(*io)) {
                record.readBytes = bytes->first;
                record.writeBytes = bytes->second;
            }
        list.processes.append(record);
    }
    std::sort(list.processes.begin(), list.processes.end(),
              [](const ProcessRecord& a, const ProcessRecord& b) { return a.pid < b.pid; });
    return list;
}

} // namespace talvorn::platform
