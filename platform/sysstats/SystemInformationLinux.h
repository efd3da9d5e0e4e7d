#pragma once

#include "platform/sysstats/KernelFile.h"
#include "platform/sysstats/SystemInformation.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace talvorn::platform {

// The machine's description and the process's own usage from /proc, /sys and /etc under a root folder
// ("/" on the machine, a fixture tree in tests). Blocking file reads: the sampler's thread only.
class SystemInformationLinux final {
public:
    // The text a read gives is cut here; anything longer is not a model name.
    static constexpr qsizetype mostTextBytes = 4096;

    // The process's processor times, in nanoseconds; none when the call fails. Tests replace it.
    using ProcessTimes = std::function<std::optional<std::pair<quint64, quint64>>()>;

    explicit SystemInformationLinux(QString root = QStringLiteral("/"), ProcessTimes times = {});

    SystemInformation read() const;
    // Absent when the process's times or its status or io accounting cannot be read.
    std::optional<OwnUsage> readOwnUsage() const;
    // The firmware's platform profile says "low-power".
    bool readLowPowerProfile() const;

    // Pure decoders, tested on their own.
    // A model file's text: up to the first NUL, trimmed, invalid UTF-8 replaced; absent when empty, longer
    // than mostTextBytes or filler text a vendor left in the firmware ("To Be Filled By O.E.M.").
    static std::optional<QString> modelText(QByteArrayView bytes);
    // The first "model name" of /proc/cpuinfo.
    static std::optional<QString> processorName(QByteArrayView cpuinfo);
    // Processor numbers of a kernel list such as "0-3,8,10-11"; none when malformed.
    static std::optional<QList<int>> cpuList(QByteArrayView text);
    // PRETTY_NAME of os-release (NAME VERSION when it has none), then ", kernel " and the release.
    static QString operatingSystem(std::optional<QByteArrayView> osRelease, std::optional<QByteArrayView> kernel);
    // The device's name in a pci.ids text: "Vendor Device"; absent when either is not listed.
    static std::optional<QString> pciName(QByteArrayView pciIds, quint16 vendor, quint16 device);
    // RssAnon + RssShmem + VmSwap of a /proc/<pid>/status, in bytes.
    static std::optional<quint64> footprint(QByteArrayView status);
    // read_bytes and write_bytes of a /proc/<pid>/io.
    static std::optional<std::pair<quint64, quint64>> storageBytes(QByteArrayView io);

private:
    QList<GPUInformation> readGPUs() const;

    QString m_root;
    ProcessTimes m_times;
    // The process's own accounting, read every sample: kept open, the reads themselves change nothing.
    mutable KernelFile m_ownStatus;
    mutable KernelFile m_ownIo;
};

} // namespace talvorn::platform
