#include "platform/sensors/DrmGpuReader.h"

#include "platform/sensors/SysfsText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace talvorn::platform {

DrmGpuReader::DrmGpuReader(QString root) : m_root(std::move(root)) {}

quint64 DrmGpuReader::identifier(const QString& devicePath) {
    static const QRegularExpression slot(QStringLiteral("^([0-9a-f]{4,8}):([0-9a-f]{2}):([0-9a-f]{2})\\.([0-7])$"));
    const auto match = slot.match(QFileInfo(devicePath).fileName());
    if (match.hasMatch()) {
        return (match.captured(1).toULongLong(nullptr, 16) << 32) | (match.captured(2).toULongLong(nullptr, 16) << 16) |
               (match.captured(3).toULongLong(nullptr, 16) << 8) | match.captured(4).toULongLong(nullptr, 16);
    }
    quint64 hash = 14695981039346656037ULL;
    for (const char byte : devicePath.toUtf8()) {
        hash ^= static_cast<unsigned char>(byte);
        hash *= 1099511628211ULL;
    }
    return hash;
}

GPUSnapshot DrmGpuReader::read(const QList<KnownName>& names, const std::atomic_bool* cancelled) const {
    GPUSnapshot snapshot;
    snapshot.capturedAt = QDateTime::currentDateTimeUtc();
    const QDir drm(m_root + QStringLiteral("/sys/class/drm"));
    if (!drm.exists()) {
        snapshot.state = HardwareReadState::unsupported;
        return snapshot;
    }
    if (!QFileInfo(drm.path()).isReadable()) {
        snapshot.state = HardwareReadState::failed;
        return snapshot;
    }
    static const QRegularExpression card(QStringLiteral("^card\\d+$"));
    const auto number = [](const QString& path, double divisor, double lower, double upper) {
        const auto value = sysfs::readInteger(path);
        return boundedHardwareNumber(value ? std::optional(double(*value) / divisor) : std::nullopt, lower, upper);
    };
    const auto bytes = [](const QString& path) -> std::optional<quint64> {
        const auto value = sysfs::readInteger(path);
        return value && *value >= 0 ? std::optional(quint64(*value)) : std::nullopt;
    };
    for (const QString& entry : drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (cancelled && cancelled->load(std::memory_order_relaxed))
            break;
        if (!card.match(entry).hasMatch() || snapshot.devices.size() >= maximumCards)
            continue;
        const QString cardPath = drm.filePath(entry);
        const QString device = QFileInfo(cardPath + QStringLiteral("/device")).canonicalFilePath();
        if (device.isEmpty())
            continue;
        GPUReading reading;
        reading.id = identifier(device);
        // Names that cost no attribute read come first, so a sleeping card keeps one.
        const QString driver = QFileInfo(QFileInfo(device + QStringLiteral("/driver")).canonicalFilePath()).fileName();
        for (const KnownName& known : names)
            if (known.id == reading.id && reading.name.isEmpty())
                reading.name = known.name;
        const auto fallbackName = [&] {
            if (reading.name.isEmpty())
                reading.name = driver.isEmpty() ? QStringLiteral("GPU") : driver;
        };
        if (sysfs::readText(device + QStringLiteral("/power/runtime_status")) == QByteArray("suspended")) {
            reading.poweredOff = true;
            fallbackName();
            snapshot.devices.append(reading);
            continue;
        }
        if (reading.name.isEmpty())
            reading.name = QString::fromUtf8(sysfs::readText(device + QStringLiteral("/product_name")).value_or(QByteArray()));
        fallbackName();
        if (driver == QLatin1String("amdgpu")) {
            reading.utilization = number(device + QStringLiteral("/gpu_busy_percent"), 1, 0, 100);
            reading.memoryUsed = bytes(device + QStringLiteral("/mem_info_vram_used"));
            reading.memoryAllocated = bytes(device + QStringLiteral("/mem_info_vram_total"));
            const QDir hwmon(device + QStringLiteral("/hwmon"));
            const QStringList monitors = hwmon.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
            if (!monitors.isEmpty()) {
                const QString monitor = hwmon.filePath(monitors.first());
                reading.temperature = number(monitor + QStringLiteral("/temp1_input"), 1000, -20, 150);
                reading.coreMHz = number(monitor + QStringLiteral("/freq1_input"), 1e6, 1, 10000);
            }
        } else if (driver == QLatin1String("i915")) {
            // The actual frequency reads 0 while the card idles in RC6, which the bounds leave absent.
            reading.coreMHz = number(cardPath + QStringLiteral("/gt_act_freq_mhz"), 1, 1, 10000);
        } else if (driver == QLatin1String("xe")) {
            reading.coreMHz = number(device + QStringLiteral("/tile0/gt0/freq0/act_freq"), 1, 1, 10000);
        }
        snapshot.devices.append(reading);
    }
    std::sort(snapshot.devices.begin(), snapshot.devices.end(),
              [](const GPUReading& a, const GPUReading& b) { return a.id < b.id; });
    snapshot.state = snapshot.devices.isEmpty() ? HardwareReadState::unsupported : HardwareReadState::available;
    return snapshot;
}

} // namespace talvorn::platform
