#include "TALVORN/statistics/core/StatisticsSampler.h"

#include "shared/BatterySysfsReader.h"

#include <QFile>
#include <QStorageInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <time.h>

namespace talvorn {

namespace {

double monotonicSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// File systems that hold the user's files, not the kernel's views.
bool isStorage(const QStorageInfo& volume) {
    static const QList<QByteArray> virtualTypes{"proc", "sysfs", "tmpfs", "devtmpfs", "devpts", "cgroup", "cgroup2",
                                                "overlay", "squashfs", "securityfs", "debugfs", "tracefs", "pstore",
                                                "bpf", "autofs", "mqueue", "hugetlbfs", "fusectl", "configfs", "ramfs"};
    return volume.isValid() && volume.isReady() && !virtualTypes.contains(volume.fileSystemType()) &&
           volume.bytesTotal() > 0;
}

} // namespace

StatisticsSampler::StatisticsSampler(QString root, platform::HardwareSampler hardware)
    : m_root(std::move(root)), m_hardware(std::move(hardware)) {
    m_executor.setMaxThreadCount(1);
}

StatisticsSampler::~StatisticsSampler() { m_executor.waitForDone(); }

std::optional<QList<CPUTicks>> StatisticsSampler::readTicks(const QString& root) {
    QFile file(root + QStringLiteral("/proc/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<CPUTicks> ticks;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // "cpuN user nice system idle iowait …"; the first line without a number is the total.
        if (!line.startsWith("cpu") || line.size() < 4 || line[3] < '0' || line[3] > '9')
            continue;
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            return std::nullopt;
        // Counters are reduced to 32 bits, whose wrap the load computation allows for.
        const auto field = [&](int i) { return quint32(fields[i].toULongLong()); };
        const quint32 iowait = fields.size() > 5 ? field(5) : 0;
        ticks.append({field(1), field(3), quint32(field(4) + iowait), field(2)});
    }
    if (ticks.isEmpty())
        return std::nullopt;
    return ticks;
}

RawStatisticsSample StatisticsSampler::read(bool storage, StatisticsScope scope,
                                            const platform::HardwarePreferences& hardware, const std::atomic_bool& cancelled) {
    RawStatisticsSample sample;
    sample.capturedAt = QDateTime::currentDateTimeUtc();
    sample.uptime = monotonicSeconds();
    sample.cpu = readTicks(m_root);
    sample.battery = BatterySysfsReader(m_root).read();
    if (storage || scope.storage || !m_volumes) {
        QList<VolumeMetrics> volumes;
        for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
            if (!isStorage(volume))
                continue;
            volumes.append({volume.displayName(), volume.rootPath(), quint64(volume.bytesTotal()),
                            quint64(volume.bytesAvailable()), QString::fromUtf8(volume.device())});
        }
        m_volumes = volumes;
        m_volumesCapturedAt = sample.capturedAt;
    }
    sample.volumes = m_volumes;
    sample.volumesCapturedAt = m_volumesCapturedAt;
    if (scope.hardware && !cancelled.load()) {
        // A battery reading without power facts counts as on battery, as the sensor spacing asks.
        const bool onBattery = !sample.battery.isExternalPower.value_or(false);
        sample.hardware = m_hardware.read(std::nullopt, std::nullopt, hardware, storage, onBattery, &cancelled);
    }
    return sample;
}

QFuture<std::optional<RawStatisticsSample>> StatisticsSampler::sample(bool storage, StatisticsScope scope,
                                                                     platform::HardwarePreferences hardware,
                                                                     std::shared_ptr<std::atomic_bool> cancelled) {
    return QtConcurrent::run(&m_executor, [this, storage, scope, hardware, cancelled]() -> std::optional<RawStatisticsSample> {
        if (cancelled->load())
            return std::nullopt;
        return read(storage, scope, hardware, *cancelled);
    });
}

} // namespace talvorn
