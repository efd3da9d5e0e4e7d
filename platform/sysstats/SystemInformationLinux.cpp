/*
 * Describes the machine and measures the process's own use by decoding small text files under a
 * root folder. One-off reads go through readFile() or the sysfs helpers, and the text is handed to
 * static decoders that touch no file, so a missing file and a malformed one both end as an absent
 * or default value rather than an error. The process's accounting files are held open and read
 * again for each usage sample. The machine's description fills in what it finds and leaves the
 * rest absent, while a usage sample is given whole or not at all.
 */
#include "platform/sysstats/SystemInformationLinux.h"

#include "platform/sensors/DrmGpuReader.h"
#include "platform/sensors/SysfsText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace talvorn::platform {

namespace {

constexpr qint64 mostFileBytes = 1 << 20;
constexpr qint64 mostPciIdsBytes = 8 << 20;
// Integrated processors that report a little dedicated memory carved out of the system's.
constexpr quint64 carveOutBytes = quint64(1) << 30;

// Reads in chunks until an empty one instead of relying on the file's size, since files under
// /proc commonly report zero. The loop may pass the limit by up to one chunk; a file over the
// limit is then refused whole, so callers do not get a cut-off text. An empty file yields empty
// bytes, not none.
std::optional<QByteArray> readFile(const QString& path, qint64 limit = mostFileBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    QByteArray bytes;
    while (bytes.size() <= limit) {
        const QByteArray chunk = file.read(65536);
        if (chunk.isEmpty())
            break;
        bytes.append(chunk);
    }
    if (file.error() != QFileDevice::NoError || bytes.size() > limit)
        return std::nullopt;
    return bytes;
}

// The view borrows the optional's bytes, so the caller must keep the optional alive while the view
// is in use; read() holds both of its files in named locals for that.
std::optional<QByteArrayView> view(const std::optional<QByteArray>& bytes) {
    return bytes ? std::optional<QByteArrayView>(*bytes) : std::nullopt;
}

// The range from '\t' to '\r' covers tab, line feed, vertical tab, form feed and carriage return;
// the locale plays no part.
bool isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The kilobytes of the first "Key:   123 kB" line of a status file. Walked in place: the process list
// reads one status file per process.
std::optional<quint64> statusKilobytes(QByteArrayView status, QByteArrayView key) {
    qsizetype start = 0;
    while (start < status.size()) {
        qsizetype end = status.indexOf('\n', start);
        if (end < 0)
            end = status.size();
        const QByteArrayView line = status.sliced(start, end - start);
        start = end + 1;
        // The colon must follow the key at once, so "VmSwap" matches "VmSwap:" but not a longer
        // key that begins the same way. The length is tested before the indexing.
        if (!line.startsWith(key) || line.size() <= key.size() || line[key.size()] != ':')
            continue;
        qsizetype at = key.size() + 1;
        while (at < line.size() && isBlank(line[at]))
            ++at;
        qsizetype stop = at;
        while (stop < line.size() && !isBlank(line[stop]))
            ++stop;
        // In "VmSwap:     12 kB" the span from the first non-blank to the next blank is "12",
        // giving 12 * 1024 = 12288. A matching line whose number does not parse ends the search
        // with none; later lines are not tried.
        bool ok = false;
        const quint64 value = line.sliced(at, stop - at).toULongLong(&ok);
        return ok ? std::optional<quint64>(value * 1024) : std::nullopt;
    }
    return std::nullopt;
}

// User time first, then system time. 2 s and 500000 µs become 2500000000 ns; the seconds are
// widened to 64 bits before the multiplication, so a narrower time type does not overflow.
std::optional<std::pair<quint64, quint64>> ownProcessTimes() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return std::nullopt;
    const auto nanoseconds = [](const timeval& time) {
        return quint64(time.tv_sec) * 1000000000ull + quint64(time.tv_usec) * 1000ull;
    };
    return std::pair{nanoseconds(usage.ru_utime), nanoseconds(usage.ru_stime)};
}

} // namespace

SystemInformationLinux::SystemInformationLinux(QString root, ProcessTimes times)
    : m_root(std::move(root))
    , m_times(times ? std::move(times) : ProcessTimes(ownProcessTimes)) {
    // Paths are joined to the root by plain concatenation and start without a slash, so the root
    // has to end in one: "/tmp/tree" becomes "/tmp/tree/", and an empty root becomes "/". The two
    // kernel files are set here in the body because they need the adjusted root.
    if (!m_root.endsWith(QLatin1Char('/')))
        m_root.append(QLatin1Char('/'));
    m_ownStatus = KernelFile(QFile::encodeName(m_root + QStringLiteral("proc/self/status")));
    m_ownIo = KernelFile(QFile::encodeName(m_root + QStringLiteral("proc/self/io")));
}

std::optional<QString> SystemInformationLinux::modelText(QByteArrayView bytes) {
    if (bytes.isEmpty() || bytes.size() > mostTextBytes)
        return std::nullopt;
    // Device-tree strings end in a NUL, which would otherwise become part of the name and defeat
    // the comparison with the placeholders.
    const qsizetype nul = bytes.indexOf('\0');
    const QString text = QString::fromUtf8(nul >= 0 ? bytes.first(nul) : bytes).trimmed();
    // What board makers leave in the field when they fill in nothing.
    static const QStringList placeholders{
        QStringLiteral("To Be Filled By O.E.M."), QStringLiteral("System Product Name"),
        QStringLiteral("Default string"),         QStringLiteral("Not Applicable"),
        QStringLiteral("None"),                   QStringLiteral("Not Specified")};
    if (text.isEmpty() || placeholders.contains(text, Qt::CaseInsensitive))
        return std::nullopt;
    return text;
}

std::optional<QString> SystemInformationLinux::processorName(QByteArrayView cpuinfo) {
    for (const QByteArray& line : cpuinfo.toByteArray().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // cpuinfo pads its keys with tabs before the colon, hence the trim. The first matching
        // line settles the answer: an empty value gives none rather than moving on to the next
        // processor.
        if (colon < 0 || line.left(colon).trimmed() != "model name")
            continue;
        const QString name = QString::fromUtf8(line.mid(colon + 1)).simplified();
        return name.isEmpty() ? std::nullopt : std::optional<QString>(name);
    }
    return std::nullopt;
}

std::optional<QList<int>> SystemInformationLinux::cpuList(QByteArrayView text) {
    const QByteArray trimmed = text.toByteArray().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QList<int> processors;
    for (const QByteArray& part : trimmed.split(',')) {
        // "8" yields one part, which serves as first and last alike; "10-11" yields two. "-1"
        // splits into an empty part and "1", fails to parse and has the whole list refused.
        const QList<QByteArray> range = part.split('-');
        bool firstOk = false;
        bool lastOk = false;
        const int first = range.value(0).toInt(&firstOk);
        const int last = range.size() == 2 ? range[1].toInt(&lastOk) : first;
        // Checked before the loop appends, so a huge range costs no memory. The list is capped at
        // 4096 numbers: "0-4095" has a span of 4095 and passes, "0-4096" has 4096 and is refused.
        // Repeated processors are kept as they come.
        if (!firstOk || (range.size() == 2 && !lastOk) || range.size() > 2 || first < 0 || last < first ||
            last - first >= 4096 || processors.size() + (last - first) >= 4096)
            return std::nullopt;
        for (int processor = first; processor <= last; ++processor)
            processors.append(processor);
    }
    return processors;
}

QString SystemInformationLinux::operatingSystem(std::optional<QByteArrayView> osRelease,
                                                std::optional<QByteArrayView> kernel) {
    QHash<QByteArray, QString> fields;
    if (osRelease) {
        for (const QByteArray& line : osRelease->toByteArray().split('\n')) {
            const qsizetype equals = line.indexOf('=');
            if (equals <= 0)
                continue;
            QByteArray value = line.mid(equals + 1).trimmed();
            // Quotes come off as a matching pair, so a stray one at either end stays in the value.
            // A key given twice keeps its last value.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.mid(1, value.size() - 2);
            fields.insert(line.left(equals).trimmed(), QString::fromUtf8(value).replace(QStringLiteral("\\\""), QStringLiteral("\"")));
        }
    }
    QString name = fields.value("PRETTY_NAME");
    // With PRETTY_NAME, NAME and VERSION all missing this gives "Linux": the default name, a blank
    // and an empty version, trimmed. A missing kernel release just drops the suffix below.
    if (name.isEmpty())
        name = (fields.value("NAME", QStringLiteral("Linux")) + QLatin1Char(' ') + fields.value("VERSION")).trimmed();
    const QString release = kernel ? QString::fromUtf8(kernel->toByteArray().trimmed()) : QString();
    return release.isEmpty() ? name : name + QStringLiteral(", kernel ") + release;
}

std::optional<QString> SystemInformationLinux::pciName(QByteArrayView pciIds, quint16 vendor, quint16 device) {
    // pci.ids writes its ids as four lowercase hex digits, so 0x46 has to be looked up as "0046".
    const QByteArray vendorKey = QByteArray::number(vendor, 16).rightJustified(4, '0');
    const QByteArray deviceKey = QByteArray::number(device, 16).rightJustified(4, '0');
    QString vendorName;
    bool inVendor = false;
    qsizetype start = 0;
    while (start < pciIds.size()) {
        qsizetype end = pciIds.indexOf('\n', start);
        if (end < 0)
            end = pciIds.size();
        const QByteArrayView line = pciIds.sliced(start, end - start);
        start = end + 1;
        if (line.isEmpty() || line.front() == '#')
            continue;
        // Indentation gives the level: no tab is a vendor, one tab a device of the vendor above,
        // two tabs a subsystem, which is passed over.
        if (line.front() != '\t') {
            // The device classes follow the vendors and are never a vendor.
            if (line.startsWith("C "))
                break;
            // The first vendor line after the wanted vendor's block ends the search, so a device
            // that is not listed does not cost a walk through the rest of the text.
            inVendor = line.startsWith(vendorKey) && line.size() > 4 && line[4] == ' ';
            if (inVendor)
                vendorName = QString::fromUtf8(line.sliced(4)).trimmed();
            else if (!vendorName.isEmpty())
                break;
            continue;
        }
        // In "\t1234  Name" the id stands at 1 to 4 and the first blank at 5. The length test
        // comes first because the indexing behind it needs six characters.
        if (inVendor && line.size() > 5 && line[1] != '\t' && line.sliced(1, 4) == deviceKey && line[5] == ' ')
            return vendorName + QLatin1Char(' ') + QString::fromUtf8(line.sliced(5)).trimmed();
    }
    return std::nullopt;
}

// RssAnon is the one line required; the other two count as zero when missing. With 100 kB
// anonymous, 20 kB shared and no swap line the result is 120 * 1024 = 122880 bytes.
std::optional<quint64> SystemInformationLinux::footprint(QByteArrayView status) {
    const auto anon = statusKilobytes(status, "RssAnon");
    if (!anon)
        return std::nullopt;
    return *anon + statusKilobytes(status, "RssShmem").value_or(0) + statusKilobytes(status, "VmSwap").value_or(0);
}

std::optional<std::pair<quint64, quint64>> SystemInformationLinux::storageBytes(QByteArrayView io) {
    std::optional<quint64> read;
    std::optional<quint64> written;
    qsizetype start = 0;
    while (start < io.size()) {
        qsizetype end = io.indexOf('\n', start);
        if (end < 0)
            end = io.size();
        const QByteArrayView line = io.sliced(start, end - start);
        start = end + 1;
        const qsizetype colon = line.indexOf(':');
        if (colon < 0)
            continue;
        bool ok = false;
        const quint64 value = line.sliced(colon + 1).trimmed().toULongLong(&ok);
        if (!ok)
            continue;
        // Keys are compared whole, so "cancelled_write_bytes" is not taken for "write_bytes". Both
        // counters must turn up, as one alone would pass for a complete reading.
        const QByteArrayView key = line.first(colon).trimmed();
        if (key == "read_bytes")
            read = value;
        else if (key == "write_bytes")
            written = value;
    }
    if (!read || !written)
        return std::nullopt;
    return std::pair{*read, *written};
}

QList<GPUInformation> SystemInformationLinux::readGPUs() const {
    QList<GPUInformation> gpus;
    const QDir drm(m_root + QStringLiteral("sys/class/drm"));
    // Leaves out connectors such as "card0-HDMI-A-1" and render nodes such as "renderD128", which
    // lie in the same folder.
    static const QRegularExpression card(QStringLiteral("^card\\d+$"));
    std::optional<QByteArray> pciIds;
    bool pciIdsRead = false;
    QSet<quint64> seen;
    for (const QString& entry : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (!card.match(entry).hasMatch())
            continue;
        // The real folder behind the link; it is empty when the link leads nowhere, and the entry
        // is skipped. The id is taken from this path, and a second entry with the same id is
        // dropped.
        const QString device = QFileInfo(drm.filePath(entry) + QStringLiteral("/device")).canonicalFilePath();
        if (device.isEmpty())
            continue;
        GPUInformation gpu;
        gpu.id = DrmGpuReader::identifier(device);
        if (seen.contains(gpu.id))
            continue;
        seen.insert(gpu.id);
        const QString driver =
            QFileInfo(QFileInfo(device + QStringLiteral("/driver")).canonicalFilePath()).fileName();
        const auto vendor = sysfs::readText(device + QStringLiteral("/vendor"));
        const auto model = sysfs::readText(device + QStringLiteral("/device"));
        const bool pci = vendor && model;
        if (pci) {
            if (!pciIdsRead) {
                // Marked before the attempt, so neither a missing pci.ids nor a second card leads
                // to another read of a file that may run to megabytes.
                pciIdsRead = true;
                for (const char* path : {"usr/share/misc/pci.ids", "usr/share/hwdata/pci.ids"}) {
                    pciIds = readFile(m_root + QLatin1String(path), mostPciIdsBytes);
                    if (pciIds)
                        break;
                }
            }
            bool vendorOk = false;
            bool deviceOk = false;
            const uint vendorId = vendor->toUInt(&vendorOk, 16);
            const uint deviceId = model->toUInt(&deviceOk, 16);
            if (pciIds && vendorOk && deviceOk && vendorId <= 0xffff && deviceId <= 0xffff)
                gpu.name = pciName(*pciIds, quint16(vendorId), quint16(deviceId)).value_or(QString());
        }
        // The name falls back from pci.ids to the device's product_name, then to the driver's
        // name, then to "GPU", so it does not stay empty.
        if (gpu.name.isEmpty())
            gpu.name = QString::fromUtf8(sysfs::readText(device + QStringLiteral("/product_name")).value_or(QByteArray()));
        if (gpu.name.isEmpty())
            gpu.name = driver.isEmpty() ? QStringLiteral("GPU") : driver;
        // Read before the test for shared memory, which compares it with the carve-out: an amdgpu
        // card with 512 MiB counts as unified and has the figure cleared below, one with 8 GiB
        // keeps it. Zero counts as not reported.
        if (const auto vram = sysfs::readInteger(device + QStringLiteral("/mem_info_vram_total")); vram && *vram > 0)
            gpu.recommendedWorkingSet = quint64(*vram);
        // A processor without a PCI slot is part of its system on chip; Intel's are built in; an AMD
        // one with barely any memory of its own lives on the processor's.
        gpu.unified = !pci || driver == QLatin1String("i915") || driver == QLatin1String("xe") ||
                      (driver == QLatin1String("amdgpu") && gpu.recommendedWorkingSet &&
                       *gpu.recommendedWorkingSet <= carveOutBytes);
        gpu.lowPower = gpu.unified;
        gpu.removable = sysfs::readText(device + QStringLiteral("/removable")) == QByteArray("removable");
        if (gpu.unified)
            gpu.recommendedWorkingSet.reset();
        gpus.append(gpu);
    }
    // Sorted before the cut, so which cards survive depends on their ids and not on the folder's
    // order, where "card10" comes before "card2".
    std::sort(gpus.begin(), gpus.end(), [](const GPUInformation& a, const GPUInformation& b) { return a.id < b.id; });
    if (gpus.size() > SystemInformation::mostGPUs)
        gpus.resize(SystemInformation::mostGPUs);
    return gpus;
}

SystemInformation SystemInformationLinux::read() const {
    SystemInformation information;
    for (const char* path : {"sys/class/dmi/id/product_name", "proc/device-tree/model"}) {
        // A DMI name that is only filler leaves the field absent, and the device-tree model gets
        // its turn.
        if (const auto bytes = readFile(m_root + QLatin1String(path), mostTextBytes + 1))
            information.model = modelText(*bytes);
        if (information.model)
            break;
    }
    if (const auto cpuinfo = readFile(m_root + QStringLiteral("proc/cpuinfo"), 8 << 20))
        information.processor = processorName(*cpuinfo);
    const QString cpus = m_root + QStringLiteral("sys/devices/system/cpu/");
    const auto online = readFile(cpus + QStringLiteral("online"), 4096);
    const auto processors = online ? cpuList(*online) : std::nullopt;
    if (processors && !processors->isEmpty()) {
        information.logicalCores = int(processors->size());
        QSet<QByteArray> cores;
        bool complete = true;
        for (int processor : *processors) {
            const QString topology = cpus + QStringLiteral("cpu%1/topology/").arg(processor);
            // Threads of one core report the same sibling list, so the distinct texts count the
            // cores: "0-1" from processors 0 and 1 and "2-3" from 2 and 3 make two cores of four
            // processors. Older kernels know the list as thread_siblings_list.
            auto siblings = sysfs::readText(topology + QStringLiteral("core_cpus_list"));
            if (!siblings)
                siblings = sysfs::readText(topology + QStringLiteral("thread_siblings_list"));
            if (!siblings) {
                // A count that left a processor out would be too low, so one unreadable topology
                // leaves physicalCores absent.
                complete = false;
                break;
            }
            cores.insert(*siblings);
        }
        if (complete && !cores.isEmpty())
            information.physicalCores = int(cores.size());
    } else {
        // sysconf gives -1 on failure; the floor keeps the count at one or more.
        information.logicalCores = int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    }
    auto osRelease = readFile(m_root + QStringLiteral("etc/os-release"), 65536);
    if (!osRelease)
        osRelease = readFile(m_root + QStringLiteral("usr/lib/os-release"), 65536);
    const auto kernel = readFile(m_root + QStringLiteral("proc/sys/kernel/osrelease"), 256);
    information.operatingSystem = operatingSystem(view(osRelease), view(kernel));
    information.gpus = readGPUs();
    return information;
}

std::optional<OwnUsage> SystemInformationLinux::readOwnUsage() const {
    const auto times = m_times();
    const auto status = m_ownStatus.read(65536);
    const auto memory = status ? footprint(*status) : std::nullopt;
    const auto io = m_ownIo.read(4096);
    const auto storage = io ? storageBytes(*io) : std::nullopt;
    // One missing source voids the sample: the figures are cumulative, and a zero in place of a
    // counter would look like a fall.
    if (!times || !status || !io)
        return std::nullopt;
    if (!memory || !storage)
        return std::nullopt;
    return OwnUsage{times->first, times->second, *memory, storage->first, storage->second};
}

bool SystemInformationLinux::readLowPowerProfile() const {
    // An absent profile compares unequal to the text, so a machine without the file reports false.
    return sysfs::readText(m_root + QStringLiteral("sys/firmware/acpi/platform_profile")) == QByteArray("low-power");
}

} // namespace talvorn::platform
