#include "platform/sensors/DriveHealthReader.h"

#include "platform/sensors/HwmonSensorReader.h"
#include "platform/sensors/SysfsText.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <sys/sysmacros.h>

namespace talvorn::platform {

namespace {

// A kernel disk name; anything else (a slash, "..") never reaches a path.
bool isDiskName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^[a-z][a-z0-9]{0,31}$"));
    return pattern.match(name).hasMatch();
}

// The temperature the kernel's monitor of the device folder `device` gives ("drivetemp", or "nvme" for
// an NVMe controller's composite temperature), in degrees Celsius.
std::optional<double> monitorTemperature(const QString& device) {
    const QDir monitors(device + QStringLiteral("/hwmon"));
    for (const QString& entry : monitors.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        const QString folder = monitors.filePath(entry);
        const auto name = sysfs::readText(folder + QStringLiteral("/name"));
        if (name != QByteArray("drivetemp") && name != QByteArray("nvme"))
            continue;
        const auto milli = sysfs::readInteger(folder + QStringLiteral("/temp1_input"));
        if (!milli)
            return std::nullopt;
        const double celsius = double(*milli) / 1000;
        return HwmonSensorReader::plausible(SensorUnit::celsius, celsius) ? std::optional(celsius) : std::nullopt;
    }
    return std::nullopt;
}

// The temperature of the disk whose device is `device`. With the kernel's NVMe multipath (Debian's
// default) the disk hangs off its subsystem ("nvme-subsys0"), whose controllers ("nvme0") carry the
// monitor: the first controller that has one answers.
std::optional<double> driveTemperature(const QString& device) {
    if (device.isEmpty())
        return std::nullopt;
    if (const auto own = monitorTemperature(device))
        return own;
    if (!QFileInfo(device).fileName().startsWith(QStringLiteral("nvme-subsys")))
        return std::nullopt;
    static const QRegularExpression controllerName(QStringLiteral("^nvme\\d+$"));
    const QDir subsystem(device);
    for (const QString& entry : subsystem.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name)) {
        if (!controllerName.match(entry).hasMatch())
            continue;
        if (const auto temperature = monitorTemperature(QFileInfo(subsystem.filePath(entry)).canonicalFilePath()))
            return temperature;
    }
    return std::nullopt;
}

} // namespace

DriveHealthReader::DriveHealthReader(QString root, Sources sources)
    : m_root(std::move(root)), m_sources(std::move(sources)) {}

std::optional<DriveIdentity> DriveHealthReader::identity(const QString& bsdName) const {
    if (!isDiskName(bsdName))
        return std::nullopt;
    const QString block = m_root + QStringLiteral("/sys/block/") + bsdName;
    const auto dev = sysfs::readText(block + QStringLiteral("/dev"));
    const auto sequence = sysfs::readInteger(block + QStringLiteral("/diskseq"));
    if (!dev || !sequence)
        return std::nullopt;
    const QList<QByteArray> numbers = dev->split(':');
    if (numbers.size() != 2)
        return std::nullopt;
    const quint64 devnum = makedev(numbers[0].toUInt(), numbers[1].toUInt());
    QString model = QString::fromUtf8(sysfs::readText(block + QStringLiteral("/device/model")).value_or(QByteArray()));
    if (model.isEmpty())
        model = bsdName;
    return DriveIdentity{QStringLiteral("%1:%2").arg(devnum).arg(*sequence), model, bsdName};
}

DriveHealthReading DriveHealthReader::read(const DriveIdentity& drive, const std::atomic_bool* cancelled) const {
    DriveHealthReading reading{drive.id, drive.name, drive.bsdName, QDateTime::currentDateTimeUtc(),
                               HardwareReadState::unsupported, std::nullopt, std::nullopt, std::nullopt};
    if ((cancelled && cancelled->load()) || !isDiskName(drive.bsdName))
        return reading;
    const QString block = m_root + QStringLiteral("/sys/block/") + drive.bsdName;
    if (!QFileInfo::exists(block))
        return reading;
    // The same medium: the disk sequence number, the id's last piece, changes whenever the disk is
    // replaced or appears anew.
    const QStringList pieces = drive.id.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    bool parsed = false;
    const quint64 expected = pieces.isEmpty() ? 0 : pieces.last().toULongLong(&parsed);
    const auto sequence = sysfs::readInteger(block + QStringLiteral("/diskseq"));
    const auto decided = [&reading](HardwareReadState state) {
        reading.state = state;
        reading.capturedAt = QDateTime::currentDateTimeUtc();
        return reading;
    };
    if (!parsed || !sequence || quint64(*sequence) != expected)
        return decided(HardwareReadState::failed);

    const QString device = QFileInfo(block + QStringLiteral("/device")).canonicalFilePath();
    reading.temperature = driveTemperature(device);
    if (drive.bsdName.startsWith(QStringLiteral("nvme"))) {
        const QString controller = QFileInfo(device).fileName();
        if (!m_sources.nvmeLog || !controller.startsWith(QStringLiteral("nvme")))
            return reading;
        const auto log = m_sources.nvmeLog(drive.bsdName);
        if (!log && log.error() == SourceFailure::noReader)
            reading.healthReaderMissing = true;
        if (!log)
            return log.error() == SourceFailure::failed ? decided(HardwareReadState::failed) : reading;
        reading.nvme = NVMeHealth::parse(*log);
        return decided(reading.nvme ? HardwareReadState::available : HardwareReadState::failed);
    }
    const bool ata = sysfs::readText(device + QStringLiteral("/vendor")) == QByteArray("ATA") ||
                     device.contains(QRegularExpression(QStringLiteral("/ata\\d+/")));
    if (ata && m_sources.ataVerdict) {
        const auto verdict = m_sources.ataVerdict(drive.bsdName);
        if (!verdict)
            return verdict.error() == SourceFailure::unsupported ? reading : decided(HardwareReadState::failed);
        reading.ataThresholdExceeded = *verdict;
        return decided(HardwareReadState::available);
    }
    return reading;
}

} // namespace talvorn::platform
